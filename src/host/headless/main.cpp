// velmo-headless: runs a device program with no window, on a virtual clock, for tests, CI and
// scripted runs. Its command line and outputs are described by --help.
#include "cpu/cpu.h"
#include "cpu/cpuobserver.h"
#include "directory/unixdirectory.h"
#include "host/common/fonterror.h"
#include "host/common/ftfontset.h"
#include "host/common/hostfindfiles.h"
#include "host/common/hostlcd.h"
#include "host/common/loaderror.h"
#include "host/common/pngwriter.h"
#include "host/common/runner.h"
#include "host/common/unixuserfile.h"
#include "host/common/virtualframe.h"
#include "host/common/wavsound.h"
#include "host/headless/frameclock.h"
#include "host/headless/headlessdriver.h"
#include "host/headless/headlessoptions.h"
#include "isa/disassembler.h"
#include "lcd/cmlcd.h"
#include "lcd/cmlcdfunc.h"
#include "lcd/lcdimage.h"
#include "log/log.h"
#include "main/taviko.h"
#include "memory/memory.h"
#include "thread/thread.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int exitUsage = 1;
constexpr int exitFault = 3;

void stopOnSignal(int) {
    HeadlessDriver::signalStop();
}
constexpr int exitLoad = 2;

// The display window of a run without a window: fonts for device text, nothing to paint.
class HeadlessLcd : public HostLcd {
public:
    using HostLcd::HostLcd;
    void updateWindow() override {}
};

// --trace: every instruction before it runs, on standard error.
class TraceObserver : public CpuObserver {
public:
    explicit TraceObserver(const Memory& memory) : memory(memory) {}
    void beforeInstruction(const Cpu& cpu) override {
        const uint32_t pc = cpu.registers.pc;
        std::string line;
        if (pc < Memory::size) {
            Disassembler::line(memory.data() + pc, Memory::size - pc, pc, &line);
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "%06x: (outside device RAM)", pc);
            line = text;
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    }

private:
    const Memory& memory;
};

void dumpScreen(const CMLcd& lcd) {
    const CMLcdFunc& func = *lcd.getCMLcdFunc();
    const int x0 = lcd.getWindowX();
    const int y0 = lcd.getWindowY();
    std::string out;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 102; ++x) {
            out += func.getPoint(x0 + x, y0 + y) ? '#' : '.';
        }
        out += '\n';
    }
    std::fputs(out.c_str(), stdout);
}

void dumpRegisters(const Taviko& taviko) {
    const MainThread* main = taviko.getMainThread();
    if (main == nullptr) {
        std::puts("no main thread");
        return;
    }
    char text[Register::textSize];
    main->getCpu().registers.toString(text);
    std::fputs(text, stdout);
    if (text[0] != 0 && text[std::char_traits<char>::length(text) - 1] != '\n') {
        std::fputc('\n', stdout);
    }
}

void dumpMemory(const Memory& memory, const MemoryDump& d) {
    for (uint32_t offset = 0; offset < d.length; offset += 16) {
        const uint32_t at = d.address + offset;
        std::printf("%06x:", at);
        for (uint32_t i = 0; i < 16 && offset + i < d.length; ++i) {
            const uint32_t a = at + i;
            std::printf(" %02x", a < Memory::size ? memory.data()[a] : 0);
        }
        std::putchar('\n');
    }
}

int run(const HeadlessOptions& options) {
    UnixUserFile user;
    if (!options.configure(user)) {
        return exitUsage;
    }
    Option& settings = user.getOption();
    if (const std::string problem = ConfigOptions::rootProblem(settings); !problem.empty()) {
        std::fprintf(stderr, "velmo-headless: %s\n", problem.c_str());
        return exitUsage;
    }
    // An output never replaces the program it was made from.
    for (const std::string* output : {&options.screenshot, &options.wav}) {
        std::error_code error;
        if (!output->empty() && std::filesystem::equivalent(*output, options.file, error)) {
            std::fprintf(stderr, "velmo-headless: %s would overwrite the program %s\n",
                         output->c_str(), options.file.c_str());
            return exitUsage;
        }
    }
    // The file gets every block the players make, whatever the desktop's sound setting.
    std::unique_ptr<WavSound> wav;
    if (!options.wav.empty()) {
        settings.set_enable_sound(true);
        wav = std::make_unique<WavSound>(options.wav);
    }

    VirtualFrame frame(settings);
    UnixDirectory root(settings.get_root_directory());
    std::unique_ptr<DeviceClock> clock;
    if (options.clock) {
        std::tm start{};
        start.tm_year = options.clock->year - 1900;
        start.tm_mon = options.clock->month - 1;
        start.tm_mday = options.clock->day;
        start.tm_hour = options.clock->hour;
        start.tm_min = options.clock->minute;
        start.tm_sec = options.clock->second;
        clock = std::make_unique<FrameClock>(start, frame);
    }
    Taviko taviko(&root, settings, &user.getMarloIni(), std::move(clock));
    taviko.setupLog();
    taviko.setFindFiles(hostFindFiles(root));
    HeadlessDriver driver(options, taviko);

    std::unique_ptr<FtFontSet> fonts;
    try {
        fonts = std::make_unique<FtFontSet>(FontFiles::locate());
    } catch (const FontError& e) {
        std::fprintf(stderr, "velmo-headless: %s\n", e.what());
        return exitUsage;
    }
    HeadlessLcd lcd(taviko.getCMLcd(), *fonts);
    taviko.setSDLcd(&lcd);

    TraceObserver trace(taviko.getMemory());
    if (options.trace) {
        taviko.setCpuObserver(&trace);
    }
    if (wav) {
        taviko.setSDSound(wav.get());
    }

    if (const auto error =
            LoadError::catching([&] { taviko.load(options.file.c_str()); }, options.file)) {
        std::fprintf(stderr, "%s\n", error->describe().c_str());
        return exitLoad;
    }

    // SIGINT and SIGTERM end the run as the slice limit does: files closed, the WAV finished.
    std::signal(SIGINT, stopOnSignal);
    std::signal(SIGTERM, stopOnSignal);
    const auto started = std::chrono::steady_clock::now();
    Runner(taviko, frame, [&driver] { return driver.poll(); }).run();
    while (taviko.settleDisplay()) {
        // An ended program's picture comes to rest, as the window shows it.
    }
    taviko.setSDSound(nullptr);
    const auto hostTime = std::chrono::steady_clock::now() - started;
    const auto hostMs = std::chrono::duration_cast<std::chrono::milliseconds>(hostTime).count();
    // A run shorter than a millisecond still has a speed.
    const double hostSeconds = std::chrono::duration<double>(hostTime).count();

    if (options.dumpScreen) {
        dumpScreen(*taviko.getCMLcd());
    }
    if (options.dumpRegs) {
        dumpRegisters(taviko);
    }
    for (const MemoryDump& d : options.dumpMem) {
        dumpMemory(taviko.getMemory(), d);
    }
    if (!options.screenshot.empty()) {
        const LcdImage image = LcdImage::fromCMLcd(*taviko.getCMLcd());
        try {
            PngWriter::write(options.screenshot, image.width, image.height, image.levels);
        } catch (const std::exception& e) {
            // The run is not reported a success when an output it was asked for is missing.
            std::fprintf(stderr, "velmo-headless: %s\n", e.what());
            return exitUsage;
        }
    }
    if (options.stats) {
        const double emulatedSeconds = static_cast<double>(taviko.getSliceCount()) / 64.0;
        const double speed = hostSeconds > 0 ? emulatedSeconds / hostSeconds : 0.0;
        std::printf("slices %llu, cycles %llu, instructions %llu, host-ms %lld, speed x%.1f\n",
                    static_cast<unsigned long long>(taviko.getSliceCount()),
                    static_cast<unsigned long long>(taviko.getCycleCount()),
                    static_cast<unsigned long long>(taviko.getInstructionCount()),
                    static_cast<long long>(hostMs), speed);
    }
    return driver.endedByFault() ? exitFault : 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const auto options = HeadlessOptions::parse(argc, argv);
        if (!options) {
            return 0;
        }
        const int status = run(*options);
        Log::getInstance()->freeLogOutput();
        return status;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "velmo-headless: %s\n", e.what());
        return exitUsage;
    }
}
