// Rewind's ring on the desktop: what taking a state every 16 slices costs (the machine's
// state, then its delta from the one before into the ring), and one step back (the ring's
// newest out, loaded). At 1x a state is taken four times a device second; the goal is at most
// 1 % of a core, so under 2.5 ms a state. Counters: state_bytes (a whole state) and
// bytes_per_state (what each costs the ring once it is full of them).
#include "directory/unixdirectory.h"
#include "host/common/fontfiles.h"
#include "host/common/ftfontset.h"
#include "host/common/hostfindfiles.h"
#include "host/common/hostlcd.h"
#include "host/qt/rewindbuffer.h"
#include "isa/assembler.h"
#include "main/taviko.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int captureSlices = 16;
constexpr std::size_t budget = std::size_t{64} << 20;

class BenchLcd : public HostLcd {
public:
    using HostLcd::HostLcd;
    void updateWindow() override {}
};

// A machine over a scratch root running program (a source file).
class Running {
public:
    explicit Running(const std::string& source) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmo-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            dir = pattern;
        }
        Assembler as;
        std::vector<uint8_t> exf;
        if (dir.empty() || !as.assembleFile(source) || !as.exf("start", &exf)) {
            return;
        }
        const std::string path = dir + "/program.exf";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(exf.data()),
                   static_cast<std::streamsize>(exf.size()));
        options.set_root_directory(dir.c_str());
        root = std::make_unique<UnixDirectory>(dir.c_str());
        machine = std::make_unique<Taviko>(root.get(), options, nullptr);
        machine->setFindFiles(hostFindFiles(*root));
        lcd = std::make_unique<BenchLcd>(machine->getCMLcd(), fonts);
        machine->setSDLcd(lcd.get());
        machine->load(path.c_str());
    }
    ~Running() {
        machine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    void run(int slices) {
        for (int i = 0; i < slices; ++i) {
            machine->runSlice();
        }
    }

    std::string dir;
    Option options;
    const FtFontSet fonts{FontFiles::locate()};
    std::unique_ptr<UnixDirectory> root;
    std::unique_ptr<BenchLcd> lcd;
    std::unique_ptr<Taviko> machine;
};

const std::string sources[] = {
    std::string(VELMO_SOURCE_DIR) + "/examples/demo.s",
    std::string(VELMO_SOURCE_DIR) + "/tests/support/busy.s",
};

// Only the capture is timed: the slices between are the emulation's own cost.
void BM_RewindCapture(benchmark::State& state) {
    Running r(sources[state.range(0)]);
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
    Running r(sources[state.range(0)]);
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
