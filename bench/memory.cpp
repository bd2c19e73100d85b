/*
 * Times the CPU's view of memory and the arithmetic flag rules in isolation, without running a
 * program. The read and write benchmarks each build their own RAM and view, and walk it two bytes
 * at a time. The flag benchmark touches no memory: it chains an add and a subtract through one psw
 * value. An iteration performs two operations throughout, hence the factor 2 in the item counts.
 */
#include "cpu/lazyflags.h"
#include "memory/memorycpu.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A port overlay in place, so the device-RAM path pays its range tests as in the machine.
class IdlePort : public MemoryOverlay {
public:
    IdlePort() : MemoryOverlay(0x10, 0x18) {}
};

void CpuViewReadsDeviceRam(benchmark::State& state) {
    Memory ram;
    MemoryForCpu memory(ram, std::make_unique<IdlePort>(), nullptr, nullptr);
    unsigned long address = 0x20000;
    unsigned long sum = 0;
    for (auto _ : state) {
        sum += memory.read16_se(address);
        sum += memory.read24(address + 0x100000);
        // The mask keeps the address even and below 0x40000: after 0x3FFFE comes 0x40000 & 0x3FFFE
        // = 0.
        address = (address + 2) & 0x3FFFE;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(CpuViewReadsDeviceRam);

void CpuViewWritesDeviceRam(benchmark::State& state) {
    Memory ram;
    MemoryForCpu memory(ram, std::make_unique<IdlePort>(), nullptr, nullptr);
    unsigned long address = 0x20000;
    for (auto _ : state) {
        memory.write16(address, address);
        memory.write24(address + 0x100, address);
        address = (address + 2) & 0x3FFFE;
        // Makes the compiler assume that memory is read here, so it cannot drop the stores.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(CpuViewWritesDeviceRam);

// The flag rules applied at once, psw written back after each operation.
void FlagSettingAddSub(benchmark::State& state) {
    uint16_t psw = 0;
    uint32_t a = 0x123456, b = 0x7FFF;
    for (auto _ : state) {
        LazyFlags add(psw);
        a = add.add(a, b, 0);
        psw = add.psw();
        LazyFlags subc(psw);
        // Takes the carry the add left in psw, so neither operation can be computed without the
        // one before.
        b = subc.sub(b, a, subc.cf());
        psw = subc.psw();
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(psw);
    }
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(FlagSettingAddSub);

} // namespace

BENCHMARK_MAIN();
