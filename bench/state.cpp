// Save states: the time to save a machine's state as a file's bytes (the state, compressed,
// with its picture and checksum) and to load it back (checked, unpacked, applied), and their
// sizes, on the demo and on tests/support/busy.s (the file services, the display with a
// blinking region, the BIOS timer and buzzer, a search and an open file, all under way); and
// the same without the file, as a rewind ring keeps states: saved uncompressed into a buffer
// that is reused, loaded from it. Counters: file_bytes, state_bytes. Goals: each under 5 ms;
// the ring's save, four a second at 1x, within 1 % of a core (2.5 ms each).
#include "directory/unixdirectory.h"
#include "host/common/fontfiles.h"
#include "host/common/ftfontset.h"
#include "host/common/hostfindfiles.h"
#include "host/common/hostlcd.h"
#include "host/common/statefile.h"
#include "isa/assembler.h"
#include "lcd/lcdimage.h"
#include "main/taviko.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

class BenchLcd : public HostLcd {
public:
    using HostLcd::HostLcd;
    void updateWindow() override {}
};

// A machine over a scratch root that ran program (a source file) for a while.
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
        for (int i = 0; i < 40; ++i) {
            machine->runSlice();
        }
    }
    ~Running() {
        machine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    std::string dir;
    Option options;
    const FtFontSet fonts{FontFiles::locate()};
    std::unique_ptr<UnixDirectory> root;
    std::unique_ptr<BenchLcd> lcd;
    std::unique_ptr<Taviko> machine;
};

std::vector<uint8_t> fileOf(Taviko& machine) {
    StateFile::Contents c;
    c.velmoVersion = "bench";
    const LcdImage image = LcdImage::fromCMLcd(*machine.getCMLcd());
    c.thumbnail = StateFile::png(image.width, image.height, image.levels);
    c.state = machine.saveState();
    return StateFile::encode(c);
}

const std::string sources[] = {
    std::string(VELMO_SOURCE_DIR) + "/examples/demo.s",
    std::string(VELMO_SOURCE_DIR) + "/tests/support/busy.s",
};

void BM_SaveState(benchmark::State& state) {
    Running r(sources[state.range(0)]);
    if (!r.machine) {
        state.SkipWithError("the program cannot be run");
        return;
    }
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
    Running r(sources[state.range(0)]);
    if (!r.machine) {
        state.SkipWithError("the program cannot be run");
        return;
    }
    const std::vector<uint8_t> file = fileOf(*r.machine);
    for (auto _ : state) {
        const auto problems = r.machine->loadState(StateFile::decode(file).state);
        benchmark::DoNotOptimize(problems.data());
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_LoadState)->Arg(0)->Arg(1)->ArgName("demo0_busy1")->Unit(benchmark::kMillisecond);

void BM_RewindSave(benchmark::State& state) {
    Running r(sources[state.range(0)]);
    if (!r.machine) {
        state.SkipWithError("the program cannot be run");
        return;
    }
    std::vector<uint8_t> slot;
    for (auto _ : state) {
        r.machine->saveState(slot);
        benchmark::DoNotOptimize(slot.data());
    }
    state.counters["state_bytes"] = static_cast<double>(slot.size());
}
BENCHMARK(BM_RewindSave)->Arg(0)->Arg(1)->ArgName("demo0_busy1")->Unit(benchmark::kMillisecond);

void BM_RewindLoad(benchmark::State& state) {
    Running r(sources[state.range(0)]);
    if (!r.machine) {
        state.SkipWithError("the program cannot be run");
        return;
    }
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
