// CPU-bound workloads on the interpreter, assembled in-process. Counters: emu_ips, emulated
// instructions per host second; emu_cps, emulated cycles per host second; emu_insns, emulated
// instructions in the last run of the benchmark.
//
// Host instructions per emulated instruction, which do not vary from run to run: count only
// the timed rounds (emulateRound, sliceRound) in one run of a single benchmark (one line):
//   valgrind --tool=callgrind --callgrind-out-file=/tmp/cg.out
//       --toggle-collect='*emulateRound*' --toggle-collect='*sliceRound*'
//       ./velmo-bench-cpu --benchmark_filter='BM_MixedCallLoop$' --benchmark_min_time=0
// and divide the total Ir that callgrind prints ("Collected") by emu_insns. With min_time 0
// the benchmark runs one round, so the count covers exactly the rounds emu_insns reports;
// the benchmark's own loop around emulate() is counted too.
#include "cpu/cpu.h"
#include "isa/assembler.h"
#include "memory/memory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr uint32_t org = 0x8000;

// Each program loops for ever; the benchmark runs a fixed number of instructions per round.
const char* const aluLoop = R"(
        .org 0x8000
start:  mov 0x1234,d0
        mov 7,d1
        mov 1000,d2
loop:   add d1,d0
        xor 0x5a5a,d0
        and 0x7fff,d0
        cmp 0x100,d0
        bcs small
        sub d1,d0
small:  asr d0
        or 0x11,d0
        add -1,d2
        bne loop
        bra start
)";

const char* const copyLoop = R"(
        .org 0x8000
start:  mov 0x20000,a0
        mov 0x30000,a1
        mov 256,d2
loop:   mov (a0),d0
        mov d0,(a1)
        movbu (2,a0),d1
        movb d1,(2,a1)
        add 4,a0
        add 4,a1
        add -1,d2
        bne loop
        bra start
)";

const char* const mixedLoop = R"(
        .org 0x8000
start:  mov 0x20000,a0
        mov 200,d2
loop:   jsr mix
        movx d0,(0,a0)
        add 4,a0
        add -1,d2
        bne loop
        bra start
mix:    mov d2,d0
        mulu d2,d0
        add 3,d0
        and 0xff0f,d0
        mov (a0),d1
        add d1,d0
        btst 1,d0
        beq even
        lsr d0
even:   cmp 0x1000,d0
        blt done
        sub 0x10,d0
done:   rts
)";

struct Machine {
    Memory ram;
    MemoryForCpu memory{ram, nullptr, nullptr, nullptr};
    std::unique_ptr<Cpu> cpu;

    explicit Machine(const char* source) {
        Assembler as;
        if (!as.assembleText(source, "bench")) {
            std::fprintf(stderr, "%s\n", as.errors().empty() ? "?" : as.errors()[0].c_str());
            std::abort();
        }
        std::memcpy(ram.data() + as.origin(), as.image().data(), as.image().size());
        cpu = std::make_unique<Cpu>(org, 0x120000, nullptr, &memory);
    }
};

// One timed round of 2^16 instructions through emulate(); returns the cycles spent. Kept out
// of line so callgrind can count it alone.
[[gnu::noinline]] int64_t emulateRound(Cpu& cpu) {
    constexpr int perRound = 1 << 16;
    cpu.cycles = 0x7FFFFFFF;
    for (int k = 0; k < perRound; ++k) {
        cpu.emulate();
    }
    return 0x7FFFFFFF - static_cast<int64_t>(cpu.cycles);
}

// One timed round of 16 slices through run(); returns the cycles spent.
[[gnu::noinline]] int64_t sliceRound(Cpu& cpu) {
    constexpr int slice = 14375;
    int64_t cycles = 0;
    for (int k = 0; k < 16; ++k) {
        cpu.cycles = slice;
        cpu.run();
        cycles += slice - static_cast<int64_t>(cpu.cycles);
    }
    return cycles;
}

// Runs rounds of one kind on a program and reports the counters.
void measure(benchmark::State& state, const char* source, int64_t (*round)(Cpu&)) {
    Machine m(source);
    Cpu& cpu = *m.cpu;
    int64_t cycles = 0;
    for (auto _ : state) {
        cycles += round(cpu);
    }
    benchmark::DoNotOptimize(cpu.registers.d0);
    const auto instructions = static_cast<double>(cpu.getInstructionCount());
    state.counters["emu_ips"] = benchmark::Counter(instructions, benchmark::Counter::kIsRate);
    state.counters["emu_cps"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
    state.counters["emu_insns"] = instructions;
}

// Per instruction through emulate(), as a caller that checks after every instruction would.
void perInstruction(benchmark::State& state, const char* source) {
    measure(state, source, emulateRound);
}

// Slices of a thread: run() spends a budget of 14375 cycles (1/64 s at full speed).
void perSlice(benchmark::State& state, const char* source) {
    measure(state, source, sliceRound);
}

void BM_AluBranchLoop(benchmark::State& state) {
    perInstruction(state, aluLoop);
}
void BM_MemoryCopyLoop(benchmark::State& state) {
    perInstruction(state, copyLoop);
}
void BM_MixedCallLoop(benchmark::State& state) {
    perInstruction(state, mixedLoop);
}
void BM_AluBranchLoopSlices(benchmark::State& state) {
    perSlice(state, aluLoop);
}
void BM_MemoryCopyLoopSlices(benchmark::State& state) {
    perSlice(state, copyLoop);
}
void BM_MixedCallLoopSlices(benchmark::State& state) {
    perSlice(state, mixedLoop);
}

} // namespace

BENCHMARK(BM_AluBranchLoop);
BENCHMARK(BM_MemoryCopyLoop);
BENCHMARK(BM_MixedCallLoop);
BENCHMARK(BM_AluBranchLoopSlices);
BENCHMARK(BM_MemoryCopyLoopSlices);
BENCHMARK(BM_MixedCallLoopSlices);

BENCHMARK_MAIN();
