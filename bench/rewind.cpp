// Rewind's ring on the desktop: what taking a state every 16 slices costs (the machine's
// state, then its delta from the one before into the ring), and one step back (the ring's
// newest out, loaded). At 1x a state is taken four times a device second; the goal is at most
// 1 % of a core, so under 2.5 ms a state. Counters: state_bytes (a whole state) and
// bytes_per_state (what each costs the ring once it is full of them).
#include "host/qt/rewindbuffer.h"
#include "main/taviko.h"
#include "support/runningmachine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr int captureSlices = 16;
constexpr std::size_t budget = std::size_t{64} << 20;

// Only the capture is timed: the slices between are the emulation's own cost.
void BM_RewindCapture(benchmark::State& state) {
    RunningMachine r(RunningMachine::program(static_cast<int>(state.range(0))));
    if (!r.machine) {
        state.SkipWithError("the program cannot be run");
        return;
    }
    RewindBuffer ring(budget);
    r.run(captureSlices);
    for (auto _ : state) {
        r.run(captureSlices);
        const auto start = std::chrono::steady_clock::now();
        ring.push(r.machine->saveState());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["state_bytes"] = static_cast<double>(r.machine->saveState().size());
    state.counters["states"] = static_cast<double>(ring.size());
    state.counters["bytes_per_state"] =
        ring.size() > 1 ? static_cast<double>(ring.bytes()) / static_cast<double>(ring.size())
                        : 0.0;
}
BENCHMARK(BM_RewindCapture)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("demo0_busy1")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_RewindStep(benchmark::State& state) {
    RunningMachine r(RunningMachine::program(static_cast<int>(state.range(0))));
    if (!r.machine) {
        state.SkipWithError("the program cannot be run");
        return;
    }
    RewindBuffer ring(budget);
    for (auto _ : state) {
        state.PauseTiming();
        if (ring.empty()) {
            for (int i = 0; i < 8; ++i) {
                r.run(captureSlices);
                ring.push(r.machine->saveState());
            }
        }
        state.ResumeTiming();
        const auto problems = r.machine->loadState(*ring.pop());
        benchmark::DoNotOptimize(problems.data());
    }
}
BENCHMARK(BM_RewindStep)->Arg(0)->Arg(1)->ArgName("demo0_busy1")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
