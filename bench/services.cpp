// The services seen from device programs: a key wait answered, a tavsys round trip, a BIOS
// time read, the timer tick and a thread's slice that calls a service every 100 instructions.
// Counters: calls, served calls per host second; emu_ips, emulated instructions per host second.
#include "cpu/cpu.h"
#include "input/keybuffer.h"
#include "isa/assembler.h"
#include "main/taviko.h"
#include "thread/thread.h"
#include "timer/timermgr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr uint32_t org = 0x8000;
constexpr int sliceBudget = 14375;

// A machine running source as its main thread.
std::unique_ptr<Taviko> machine(const std::string& source) {
    auto taviko = std::make_unique<Taviko>();
    Assembler as;
    if (!as.assembleText(".org " + std::to_string(org) + "\n" + source)) {
        std::fprintf(stderr, "%s\n", as.errors().empty() ? "?" : as.errors()[0].c_str());
        std::abort();
    }
    std::memcpy(taviko->getMemory().data() + org, as.image().data(), as.image().size());
    taviko->startMainThread(org);
    return taviko;
}

uint64_t instructions(Taviko& taviko) {
    return taviko.getMainThread()->getCpu().getInstructionCount();
}

// Each round: a key arrives, the waiting thread takes it and waits again.
void BM_KeyWaitAnswered(benchmark::State& state) {
    auto taviko = machine("l: mov 0x100,a0\n jsr (a0)\n bra l\n");
    int budget = sliceBudget;
    taviko->runThreads(&budget);
    for (auto _ : state) {
        taviko->getKeyBuffer()->enQueueKey(0x2001);
        budget = sliceBudget;
        taviko->runThreads(&budget);
    }
    state.counters["calls"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KeyWaitAnswered);

// Slices of a loop that does nothing but the call.
void sliceOfCalls(benchmark::State& state, const std::string& source, int perCall) {
    auto taviko = machine(source);
    const uint64_t before = instructions(*taviko);
    for (auto _ : state) {
        int budget = sliceBudget;
        taviko->runThreads(&budget);
    }
    const auto count = static_cast<double>(instructions(*taviko) - before);
    state.counters["calls"] = benchmark::Counter(count / perCall, benchmark::Counter::kIsRate);
    state.counters["emu_ips"] = benchmark::Counter(count, benchmark::Counter::kIsRate);
}

void BM_TavsysRoundTrip(benchmark::State& state) {
    sliceOfCalls(state, "mov 0x102,a0\nl: jsr (a0)\n bra l\n", 2);
}
BENCHMARK(BM_TavsysRoundTrip);

void BM_BiosTimeRead(benchmark::State& state) {
    sliceOfCalls(state,
                 "l: mov 0x11A,d0\n add -4,a3\n mov a2,(0,a3)\n mov 0x80200,a2\n jsr (a2)\n"
                 " bra l\n",
                 6);
}
BENCHMARK(BM_BiosTimeRead);

// 16 timers that do not fire: every rate's tick once.
void BM_TimerTick16(benchmark::State& state) {
    Taviko taviko;
    int made = 0;
    for (int rate = 0; rate < 3; ++rate) {
        for (TimerMgr* mgr : {taviko.getTimerMgr(), taviko.getSysTimerMgr()}) {
            while (mgr->createTimerCommon(rate, org, 60000) != 0) {
                ++made;
            }
        }
    }
    if (made != 16) {
        state.SkipWithError("not 16 timers");
    }
    for (auto _ : state) {
        taviko.interrupt64Hz();
        taviko.interrupt4Hz();
        taviko.interrupt1Hz();
    }
}
BENCHMARK(BM_TimerTick16);

// A thread's slice through run(): 98 ALU instructions, then a tavsys call, and again.
void BM_SliceCallEvery100(benchmark::State& state) {
    std::string source = "mov 0x102,a0\nl:";
    for (int i = 0; i < 49; ++i) {
        source += " add d1,d0\n xor d0,d1\n";
    }
    source += " jsr (a0)\n jmp l\n";
    sliceOfCalls(state, source, 100);
}
BENCHMARK(BM_SliceCallEvery100);

} // namespace

BENCHMARK_MAIN();
