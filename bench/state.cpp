// Save states: the time to save a machine's state as a file's bytes (the state, compressed,
// with its picture and checksum) and to load it back (checked, unpacked, applied), and their
// sizes, on the demo and on tests/support/busy.s (the file services, the display with a
// blinking region, the BIOS timer and buzzer, a search and an open file, all under way); and
// the same without the file, as a rewind ring keeps states: saved uncompressed into a buffer
// that is reused, loaded from it. Counters: file_bytes, state_bytes. Goals: each under 5 ms;
// the ring's save, four a second at 1x, within 1 % of a core (2.5 ms each).
#include "host/common/statefile.h"
#include "lcd/lcdimage.h"
#include "main/taviko.h"
#include "support/runningmachine.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Slices run before a state is taken, so that the programs are well under way.
constexpr int ranSlices = 40;

std::vector<uint8_t> fileOf(Taviko& machine) {
    StateFile::Contents c;
    c.velmoVersion = "bench";
    const LcdImage image = LcdImage::fromCMLcd(*machine.getCMLcd());
    c.thumbnail = StateFile::png(image.width, image.height, image.levels);
    c.state = machine.saveState();
    return StateFile::encode(c);
}

void BM_SaveState(benchmark::State& state) {
    RunningMachine r(RunningMachine::program(static_cast<int>(state.range(0))));
    if (!r.machine) {
        state.SkipWithError("the program cannot be run");
        return;
    }
    r.run(ranSlices);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = fileOf(*r.machine).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["state_bytes"] = static_cast<double>(r.machine->saveState().size());
}
BENCHMARK(BM_SaveState)->Arg(0)->Arg(1)->ArgName("demo0_busy1")->Unit(benchmark::kMillisecond);

void BM_LoadState(benchmark::State& state) {
    RunningMachine r(RunningMachine::program(static_cast<int>(state.range(0))));
    if (!r.machine) {
        state.SkipWithError("the program cannot be run");
        return;
    }
    r.run(ranSlices);
    const std::vector<uint8_t> file = fileOf(*r.machine);
    for (auto _ : state) {
        const auto problems = r.machine->loadState(StateFile::decode(file).state);
        benchmark::DoNotOptimize(problems.data());
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_LoadState)->Arg(0)->Arg(1)->ArgName("demo0_busy1")->Unit(benchmark::kMillisecond);

void BM_RewindSave(benchmark::State& state) {
    RunningMachine r(RunningMachine::program(static_cast<int>(state.range(0))));
    if (!r.machine) {
        state.SkipWithError("the program cannot be run");
        return;
    }
    r.run(ranSlices);
    std::vector<uint8_t> slot;
    for (auto _ : state) {
        r.machine->saveState(slot);
        benchmark::DoNotOptimize(slot.data());
    }
    state.counters["state_bytes"] = static_cast<double>(slot.size());
}
BENCHMARK(BM_RewindSave)->Arg(0)->Arg(1)->ArgName("demo0_busy1")->Unit(benchmark::kMillisecond);

void BM_RewindLoad(benchmark::State& state) {
    RunningMachine r(RunningMachine::program(static_cast<int>(state.range(0))));
    if (!r.machine) {
        state.SkipWithError("the program cannot be run");
        return;
    }
    r.run(ranSlices);
    const std::vector<uint8_t> slot = r.machine->saveState();
    for (auto _ : state) {
        const auto problems = r.machine->loadState(slot);
        benchmark::DoNotOptimize(problems.data());
    }
    state.counters["state_bytes"] = static_cast<double>(slot.size());
}
BENCHMARK(BM_RewindLoad)->Arg(0)->Arg(1)->ArgName("demo0_busy1")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
