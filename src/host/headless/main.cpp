// velmo-headless: runs a device program with no window, on a virtual clock, for tests, CI and
// scripted runs. Its command line and outputs are described by --help.
#include "base/serializer.h"
#include "cpu/cpu.h"
#include "cpu/cpuobserver.h"
#include "directory/unixdirectory.h"
#include "host/common/fonterror.h"
#include "host/common/ftfontset.h"
#include "host/common/hostfindfiles.h"
#include "host/common/hostlcd.h"
#include "host/common/loaderror.h"
#include "host/common/pngwriter.h"
#include "host/common/replay.h"
#include "host/common/runner.h"
#include "host/common/sha256.h"
#include "host/common/sliceclock.h"
#include "host/common/statefile.h"
#include "host/common/unixuserfile.h"
#include "host/common/virtualframe.h"
#include "host/common/wavsound.h"
#include "host/headless/debugsession.h"
#include "host/headless/exitstatus.h"
#include "host/headless/headlessdriver.h"
#include "host/headless/headlessoptions.h"
#include "host/headless/runreport.h"
#include "host/headless/screencheck.h"
#include "host/headless/screentext.h"
#include "host/headless/suiterunner.h"
#include "host/headless/traceobserver.h"
#include "host/headless/untilwatch.h"
#include "isa/disassembler.h"
#include "lcd/cmlcd.h"
#include "lcd/cmlcdfunc.h"
#include "lcd/lcdimage.h"
#include "log/log.h"
#include "main/calllog.h"
#include "main/debugger.h"
#include "main/taviko.h"
#include "memory/memory.h"
#include "thread/thread.h"
#include "wbios/watchdt.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A signal handler may do very little, so this one only passes the request on; the run stops
// later, outside the handler.
void stopOnSignal(int) {
    HeadlessDriver::signalStop();
}

// The display window of a run without a window: fonts for device text, nothing to paint.
class HeadlessLcd : public HostLcd {
public:
    using HostLcd::HostLcd;
    // The picture is read from the device's LCD after the run, so there is nothing to do while it
    // goes on.
    void updateWindow() override {}
};

// Several observers of the service calls, in order.
class CallObservers : public CallObserver {
public:
    // Keeps the bare pointer without owning it: whatever is added must live as long as the service
    // calls are observed.
    void add(CallObserver* o) { observers.push_back(o); }
    // With one observer the list is bypassed and that observer is called directly. Call it after
    // the last add: a pointer taken while there was one observer would never reach a second. An
    // empty list gives this object, which does nothing, so run() asks empty() first.
    CallObserver* single() { return observers.size() == 1 ? observers[0] : this; }
    bool empty() const { return observers.empty(); }
    void beforeCall(ThreadId thread, const Register& regs, unsigned long target) override {
        for (CallObserver* o : observers) {
            o->beforeCall(thread, regs, target);
        }
    }
    void afterCall(ThreadId thread, const Register& regs, unsigned long target) override {
        for (CallObserver* o : observers) {
            o->afterCall(thread, regs, target);
        }
    }

private:
    std::vector<CallObserver*> observers;
};

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The main thread's registers as text ending in a newline, so that what is printed next starts on
// its own line. Without a main thread the text says so, and --dump-regs still gives output.
std::string registerText(const Taviko& taviko) {
    const MainThread* main = taviko.getMainThread();
    if (main == nullptr) {
        return "no main thread\n";
    }
    char text[Register::textSize];
    main->getCpu().registers.toString(text);
    std::string out = text;
    if (!out.empty() && out.back() != '\n') {
        out += '\n';
    }
    return out;
}

// The result has d.length bytes whatever the address. Those at or past the end of RAM read as 0
// instead of being fetched: with 4 bytes asked for from two below Memory::size, the last two are
// 0.
std::vector<uint8_t> memoryBytes(const Memory& memory, const MemoryDump& d) {
    std::vector<uint8_t> bytes(d.length, 0);
    for (uint32_t i = 0; i < d.length; ++i) {
        const uint32_t a = d.address + i;
        bytes[i] = a < Memory::size ? memory.data()[a] : 0;
    }
    return bytes;
}

// Sixteen bytes to a row, each row led by its own address in hex. Twenty bytes from 0x1000 give a
// full row at 001000 and a row of four at 001010. No bytes print nothing.
void printMemory(uint32_t address, const std::vector<uint8_t>& bytes) {
    for (std::size_t offset = 0; offset < bytes.size(); offset += 16) {
        std::printf("%06lx:", static_cast<unsigned long>(address + offset));
        for (std::size_t i = offset; i < bytes.size() && i < offset + 16; ++i) {
            std::printf(" %02x", bytes[i]);
        }
        std::putchar('\n');
    }
}

// The status of a run that was carried out, from how it ended.
int exitStatus(const HeadlessOptions& options, EndReason reason, std::optional<int> exitCode) {
    switch (reason) {
    case EndReason::Fault:
        return exitstatus::fault;
    case EndReason::Limit:
        return options.until.empty() ? exitstatus::ended : exitstatus::limit;
    case EndReason::Until:
        return exitCode.value_or(exitstatus::ended);
    case EndReason::Ended:
        return options.until.empty() ? exitCode.value_or(exitstatus::ended) : exitstatus::ended;
    }
    return exitstatus::ended;
}

// The program a state file runs; StateException when the file is no state.
std::string programOfState(const std::string& path) {
    return Taviko::stateProgram(StateFile::decode(StateFile::read(path)).state);
}

// Compares resolved paths, so that a relative name, a symlink or a ".." still matches the path
// kept in the state. weakly_canonical also accepts a path whose last parts do not exist.
bool sameProgram(const std::string& a, const std::string& b) {
    std::error_code error;
    const auto ca = std::filesystem::weakly_canonical(a, error);
    const auto cb = std::filesystem::weakly_canonical(b, error);
    return !error && ca == cb;
}

// The replay's input, settings and clock, joined to the command line's (which wins where
// both say something); a message when it cannot be played, with status the exit status.
std::string joinReplay(HeadlessOptions& options, int& status) {
    // Most failures here are usage errors; only a state that cannot be read changes this to a load
    // error.
    status = exitstatus::usage;
    Replay replay;
    std::string error;
    if (!replay.read(options.replay, &error)) {
        return error;
    }
    if (!replay.state.empty() && options.loadState.empty()) {
        // A state named by the replay lies beside it unless its path says otherwise.
        const std::filesystem::path state(replay.state);
        // The folder is taken from the replay's path, not from the current directory: tests/a.rep
        // naming s.state gives tests/s.state.
        options.loadState =
            state.is_absolute()
                ? state.string()
                : (std::filesystem::path(options.replay).parent_path() / state).string();
        if (options.file.empty()) {
            try {
                options.file = programOfState(options.loadState);
            } catch (const StateException& e) {
                // As when FILE is given and the state is read below: a load error.
                status = exitstatus::load;
                return "the replay " + options.replay + " starts from the state " +
                       options.loadState + ", which cannot be loaded: " + e.getReason();
            }
        }
    }
    if (options.file.empty()) {
        return "FILE is required: the replay " + options.replay + " starts from no state";
    }
    const std::string hash = Sha256::ofFile(options.file);
    // The replayed keys only make sense for the program they were recorded with, so the content is
    // compared and not the name. A renamed copy passes, while a rebuilt program under the same
    // name needs --force. The message shows just the first 12 digits of each hash.
    if (hash != replay.sha256 && !options.force) {
        return "the replay " + options.replay + " was recorded with another program (" +
               replay.program + ", SHA-256 " + replay.sha256.substr(0, 12) + "...) than " +
               options.file + (hash.empty() ? "" : " (" + hash.substr(0, 12) + "...)") +
               "; --force plays it anyway";
    }
    // The replay's settings go in front, so the command line's come later in the list and have the
    // last word.
    options.settings.insert(options.settings.begin(), replay.settings.begin(),
                            replay.settings.end());
    if (!options.clock && !replay.clock.empty()) {
        std::tm t{};
        if (!SliceClock::parse(replay.clock, &t)) {
            return "the replay " + options.replay + " has a clock that is no time: " + replay.clock;
        }
        // std::tm counts years from 1900 and months from 0, ClockTime holds them as written:
        // tm_year 99 and tm_mon 0 become 1999 and 1. run() turns them back.
        options.clock =
            ClockTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
    }
    // The length of the recording becomes the slice limit, unless the command line set one.
    // Without an end in the replay the default limit stays.
    if (replay.end && !options.slicesGiven) {
        options.slices = *replay.end;
    }
    for (const Replay::Event& e : replay.events) {
        options.keys.push_back({e.slice, e.code});
    }
    std::stable_sort(options.keys.begin(), options.keys.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.slice < b.slice; });
    return {};
}

// Carries out one run and returns its exit status. The options are taken by value because the
// replay and the state fill in what the command line left out. The order matters: settle the
// options, check them and the outputs, build the machine, attach observers, screen and sound,
// load, run, and only then write the results. Each failure before the run returns at once;
// failures after it are remembered, so that the remaining outputs are still written.
int run(HeadlessOptions options) {
    if (!options.replay.empty()) {
        int status = exitstatus::usage;
        if (const std::string problem = joinReplay(options, status); !problem.empty()) {
            std::fprintf(stderr, "velmo-headless: %s\n", problem.c_str());
            return status;
        }
    }
    // A state to start from: read and checked whole before anything else.
    StateFile::Contents state;
    if (!options.loadState.empty()) {
        std::string program;
        try {
            state = StateFile::decode(StateFile::read(options.loadState));
            program = Taviko::stateProgram(state.state);
        } catch (const StateException& e) {
            std::fprintf(stderr, "velmo-headless: the state %s cannot be loaded: %s\n",
                         options.loadState.c_str(), e.getReason().c_str());
            return exitstatus::load;
        }
        // From here on options.file is never empty for a run from a state: the labels, the .sym
        // file and the report all go by it.
        if (options.file.empty()) {
            options.file = program;
        } else if (!sameProgram(options.file, program)) {
            std::fprintf(stderr,
                         "velmo-headless: the state %s runs %s, not %s; leave FILE out or name "
                         "that program\n",
                         options.loadState.c_str(), program.c_str(), options.file.c_str());
            return exitstatus::usage;
        }
    }
    std::optional<std::tm> clockStart;
    if (options.clock) {
        // The fields not set here, such as the weekday, stay zero from emplace().
        std::tm& start = clockStart.emplace();
        start.tm_year = options.clock->year - 1900;
        start.tm_mon = options.clock->month - 1;
        start.tm_mday = options.clock->day;
        start.tm_hour = options.clock->hour;
        start.tm_min = options.clock->minute;
        start.tm_sec = options.clock->second;
    }
    UnixUserFile user;
    if (!options.configure(user)) {
        return exitstatus::usage;
    }
    // A reference into user, not a copy: changes made below reach the machine built from it, and
    // user must outlive that machine.
    Option& settings = user.getOption();
    if (const std::string problem = ConfigOptions::rootProblem(settings); !problem.empty()) {
        std::fprintf(stderr, "velmo-headless: %s\n", problem.c_str());
        return exitstatus::usage;
    }
    // An output that cannot be written is found before the run, and never replaces an input.
    if (const std::string problem = options.outputProblem(); !problem.empty()) {
        std::fprintf(stderr, "velmo-headless: %s\n", problem.c_str());
        return exitstatus::usage;
    }
    // A state to start from brings settings that a state keeps.
    if (const std::string problem = Taviko::stateSettingsProblem(settings);
        !options.saveState.empty() && options.loadState.empty() && !problem.empty()) {
        std::fprintf(stderr, "velmo-headless: --save-state %s: %s\n", options.saveState.c_str(),
                     problem.c_str());
        return exitstatus::usage;
    }
    // The file gets every block the players make, whatever the desktop's sound setting.
    std::unique_ptr<WavSound> wav;
    if (!options.wav.empty()) {
        // Must come before the machine is built from these settings.
        settings.set_enable_sound(true);
        wav = std::make_unique<WavSound>(options.wav);
    }

    VirtualFrame frame(settings);
    UnixDirectory root(settings.get_root_directory());
    Taviko taviko(&root, settings, &user.getMarloIni());
    // A clock from the replay counts as one from --clock here, since joinReplay has put it into
    // the options. With neither a clock nor a state, the machine keeps the clock it was built
    // with.
    if (clockStart) {
        taviko.getWatchDT()->setClock(std::make_unique<SliceClock>(*clockStart, taviko));
    } else if (!options.loadState.empty()) {
        // Emulated time from the state's clock on (the state sets where it starts).
        taviko.getWatchDT()->setClock(std::make_unique<SliceClock>(std::tm{}, taviko));
    }
    taviko.setupLog();
    taviko.setFindFiles(hostFindFiles(root));
    std::optional<ScreenCheck> check;
    if (!options.expectScreen.empty()) {
        try {
            // Loaded before the run, so that a bad expectation file is reported at once and not
            // after a long run.
            check = ScreenCheck::load(options.expectScreen);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmo-headless: %s\n", e.what());
            return exitstatus::usage;
        }
    }
    // Works on a copy: resolveLabels changes the conditions in place, while options keeps them as
    // they were given.
    std::vector<UntilCondition> until = options.until;
    if (const std::string problem = UntilWatch::resolveLabels(until, options.file);
        !problem.empty()) {
        std::fprintf(stderr, "velmo-headless: %s\n", problem.c_str());
        return exitstatus::usage;
    }
    FileHandle traceFile(nullptr, std::fclose);
    if (!options.traceFile.empty()) {
        // Opening with "w" empties an existing file right away, even if the program then fails to
        // load. The handle is declared ahead of the observer that writes through it, so the file
        // is closed after the observer is gone.
        traceFile.reset(std::fopen(options.traceFile.c_str(), "w"));
        if (!traceFile) {
            std::fprintf(stderr, "velmo-headless: cannot write --trace-file %s\n",
                         options.traceFile.c_str());
            return exitstatus::usage;
        }
    }
    TraceObserver::Settings traceSettings;
    // Without --trace-file the trace goes to standard error, apart from the screen, registers and
    // memory printed to standard output.
    traceSettings.out = traceFile ? traceFile.get() : stderr;
    traceSettings.registers = options.traceRegs;
    traceSettings.low = options.traceLow;
    traceSettings.high = options.traceHigh;
    traceSettings.limit = options.traceLimit;
    TraceObserver trace(taviko, traceSettings);
    UntilWatch watch(std::move(until), options.exitCodeFrom, taviko,
                     options.trace ? &trace : nullptr);
    // One CPU observer is set at most. When the conditions need to see instructions it is the
    // watch, which was given the trace above; otherwise the trace is set directly, and without
    // either none is set.
    if (watch.wantsInstructions()) {
        taviko.setCpuObserver(&watch);
    } else if (options.trace) {
        taviko.setCpuObserver(&trace);
    }
    CallObservers callObservers;
    if (options.trace) {
        callObservers.add(&trace);
    }
    FileHandle callFile(nullptr, std::fclose);
    // Declared after callFile, so it is destroyed first and its listener never holds a closed
    // file.
    CallLog calls(taviko);
    if (!options.logCalls.empty()) {
        callFile.reset(std::fopen(options.logCalls.c_str(), "w"));
        if (!callFile) {
            std::fprintf(stderr, "velmo-headless: cannot write --log-calls %s\n",
                         options.logCalls.c_str());
            return exitstatus::usage;
        }
        if (!options.logCallGroups.empty()) {
            // Each group is switched explicitly, on when its name was given and off when not:
            // naming one group silences the other four. Without --log-call-groups this is skipped
            // and the log keeps its own default.
            for (ServiceCalls::Group g :
                 {ServiceCalls::Group::Tavsys, ServiceCalls::Group::Bios, ServiceCalls::Group::Lcd,
                  ServiceCalls::Group::Ravuz, ServiceCalls::Group::Unknown}) {
                calls.setGroup(
                    g, std::find(options.logCallGroups.begin(), options.logCallGroups.end(),
                                 ServiceCalls::groupName(g)) != options.logCallGroups.end());
            }
        }
        // Captures the bare pointer, because the unique_ptr cannot be copied into the listener;
        // callFile remains the owner and must stay open throughout the run.
        calls.setListener([file = callFile.get()](const std::string& line) {
            std::fputs(line.c_str(), file);
            std::fputc('\n', file);
        });
    }
    // The debugger needs the call log even when no file was asked for: the session below gets a
    // pointer to it.
    if (!options.logCalls.empty() || options.debug) {
        callObservers.add(&calls);
    }
    if (!callObservers.empty()) {
        taviko.setCallObserver(callObservers.single());
    }
    HeadlessDriver driver(options, taviko, &watch);
    std::optional<Debugger> debugger;
    std::optional<DebugSession> session;
    if (options.debug) {
        debugger.emplace(taviko);
        SymbolTable symbols;
        std::string ignored; // no symbol file: addresses only
        // The symbols are looked for beside the program under the same name: dir/prog.bin looks
        // for dir/prog.sym. A failed read is no error, and its message is dropped.
        if (symbols.read(std::filesystem::path(options.file).replace_extension(".sym").string(),
                         &ignored)) {
            debugger->setSymbols(std::move(symbols));
        }
        // The last argument tells whether the commands are typed at a terminal or come from a pipe
        // or file.
        session.emplace(taviko, *debugger, &calls, std::cin, stdout, isatty(0) != 0);
        driver.setSession(&*session);
    }

    std::unique_ptr<FtFontSet> fonts;
    try {
        fonts = std::make_unique<FtFontSet>(FontFiles::locate());
    } catch (const FontError& e) {
        std::fprintf(stderr, "velmo-headless: %s\n", e.what());
        return exitstatus::usage;
    }
    // Holds references to the font set and is itself handed to the machine by address, so both
    // must last until the run and its results are done.
    HeadlessLcd lcd(taviko.getCMLcd(), *fonts);
    taviko.setSDLcd(&lcd);

    if (wav) {
        taviko.setSDSound(wav.get());
    }

    if (!options.loadState.empty()) {
        try {
            // What loadState returns is printed as warnings, and the run goes on. Only the
            // exception means that the state could not be loaded.
            for (const std::string& problem : taviko.loadState(state.state, state.version)) {
                std::fprintf(stderr, "velmo-headless: %s\n", problem.c_str());
            }
        } catch (const StateException& e) {
            std::fprintf(stderr, "velmo-headless: the state %s cannot be loaded: %s\n",
                         options.loadState.c_str(), e.getReason().c_str());
            return exitstatus::load;
        }
    } else if (const auto error =
                   LoadError::catching([&] { taviko.load(options.file.c_str()); }, options.file)) {
        std::fprintf(stderr, "%s\n", error->describe().c_str());
        return exitstatus::load;
    }
    // Called after the load, so that the driver's count begins with the first slice of this run.
    driver.countFromHere();
    // The totals are reported as differences from these values, because the counters need not be
    // zero after a load: 1000 slices here and 1500 at the end are reported as 500.
    const uint64_t firstSlice = taviko.getSliceCount();
    const uint64_t firstCycle = taviko.getCycleCount();
    const uint64_t firstInstruction = taviko.getInstructionCount();
    // The state at the end, taken while the program still holds its files.
    bool outputFailed = false;
    if (!options.saveState.empty()) {
        // The exception is caught inside the callback: let out, it would break off the run loop
        // and the other outputs would be lost. The variables are captured by reference, which
        // holds because the callback is used while run() is still active.
        driver.atEnd = [&] {
            try {
                StateFile::save(taviko, options.saveState, VELMO_VERSION);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "velmo-headless: %s\n", e.what());
                outputFailed = true;
            }
        };
    }

    // SIGINT and SIGTERM end the run as the slice limit does: files closed, the WAV finished.
    std::signal(SIGINT, stopOnSignal);
    // Both signals share one handler, and they are caught only from here on: during the setup
    // above they still end the process in the usual way.
    std::signal(SIGTERM, stopOnSignal);
    // A steady clock, so that a change of the system time cannot distort the measured speed.
    const auto started = std::chrono::steady_clock::now();
    Runner(taviko, frame, [&driver] { return driver.poll(); }).run();
    while (taviko.settleDisplay()) {
        // An ended program's picture comes to rest, as the window shows it.
    }
    // The sound writer is detached before it is finished below, so that the machine can send it no
    // more blocks.
    taviko.setSDSound(nullptr);
    const auto hostTime = std::chrono::steady_clock::now() - started;
    const auto hostMs = std::chrono::duration_cast<std::chrono::milliseconds>(hostTime).count();
    // A run shorter than a millisecond still has a speed.
    const double hostSeconds = std::chrono::duration<double>(hostTime).count();

    if (wav) {
        wav->finish();
        if (const int error = wav->getWriteError(); error != 0) {
            std::fprintf(stderr, "velmo-headless: the sound file %s is incomplete: %s\n",
                         options.wav.c_str(), std::strerror(error));
            outputFailed = true;
        }
    }
    // A trace or call log cut short (a full disk) is no success either.
    for (const auto& [file, option, path] :
         {std::tuple{traceFile.get(), "--trace-file", &options.traceFile},
          std::tuple{callFile.get(), "--log-calls", &options.logCalls}}) {
        if (file == nullptr) {
            continue;
        }
        // Cleared so that an old error is not blamed on this file. An earlier write may have
        // failed although this flush succeeds; ferror still knows of it, but errno is then 0 and
        // the general text is printed.
        errno = 0;
        const bool flushed = std::fflush(file) == 0;
        const int error = errno;
        if (!flushed || std::ferror(file) != 0) {
            std::fprintf(stderr, "velmo-headless: cannot write %s %s: %s\n", option, path->c_str(),
                         error != 0 ? std::strerror(error) : "a write failed");
            outputFailed = true;
        }
    }

    driver.noteFault();

    RunReport report;
    report.file = options.file;
    const uint64_t slices = taviko.getSliceCount() - firstSlice;
    const uint64_t cycles = taviko.getCycleCount() - firstCycle;
    const uint64_t instructions = taviko.getInstructionCount() - firstInstruction;
    report.slices = slices;
    report.instructions = instructions;
    report.cycles = cycles;
    report.faults = taviko.getFaultCount();
    report.firstFault = driver.firstFault();
    report.end = endReasonName(driver.endReason());
    report.until = driver.conditionMet() != nullptr ? driver.conditionMet()->text : "";
    report.hostMs = hostMs;

    // Taken whether or not it is printed, because the screen check compares the same text.
    const std::string screen = screenText(*taviko.getCMLcd());
    if (options.dumpScreen) {
        std::fputs(screen.c_str(), stdout);
        report.screen = screen;
    }
    if (options.dumpRegs) {
        report.registers = registerText(taviko);
        std::fputs(report.registers->c_str(), stdout);
    }
    for (const MemoryDump& d : options.dumpMem) {
        // The bytes are read once and printed from the report, so the two cannot differ.
        report.memory.push_back({d.address, memoryBytes(taviko.getMemory(), d)});
        printMemory(d.address, report.memory.back().bytes);
    }
    const LcdImage image = LcdImage::fromCMLcd(*taviko.getCMLcd());
    // The run is not reported a success when an output it was asked for is missing.
    if (!options.screenshot.empty()) {
        try {
            PngWriter::write(options.screenshot, image.width, image.height, image.levels);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmo-headless: %s\n", e.what());
            outputFailed = true;
        }
    }
    bool expectationFailed = false;
    if (check) {
        const ScreenCheck::Result result =
            check->compare(screen, image.width, image.height, image.levels);
        RunReport::ScreenExpectation e;
        e.file = options.expectScreen;
        e.match = result.match;
        e.missing = result.missing;
        e.extra = result.extra;
        if (!result.match) {
            // The mismatch is remembered and not returned, so that the statistics, the report and
            // the difference file are still produced.
            expectationFailed = true;
            e.difference = ScreenCheck::differencePath(options.expectScreen);
            std::string wrote = "the difference is in " + e.difference;
            try {
                check->writeDifference(e.difference);
            } catch (const std::exception& error) {
                // When the difference cannot be written, the reason takes its place in the
                // message, and the emptied path becomes null in the report. The status stays that
                // of a failed expectation.
                wrote = error.what();
                e.difference.clear();
            }
            std::fprintf(stderr, "velmo-headless: the screen differs from %s: %s; %s\n",
                         options.expectScreen.c_str(), result.difference.c_str(), wrote.c_str());
        }
        report.expectScreen = std::move(e);
    }
    if (options.stats) {
        // A device second has 64 slices: 6400 slices are 100 emulated seconds, and done in 2 host
        // seconds they print as x50.0. The check for zero avoids a division by zero.
        const double emulatedSeconds = static_cast<double>(slices) / 64.0;
        const double speed = hostSeconds > 0 ? emulatedSeconds / hostSeconds : 0.0;
        std::printf(
            "slices %llu, cycles %llu, instructions %llu, host-ms %lld, speed x%.1f, end %s\n",
            static_cast<unsigned long long>(slices), static_cast<unsigned long long>(cycles),
            static_cast<unsigned long long>(instructions), static_cast<long long>(hostMs), speed,
            report.end.c_str());
    }
    int status = exitStatus(options, driver.endReason(), watch.exitCode());
    // A fault outranks a differing screen, since it most likely explains it. An output that could
    // not be written outranks both, as the results are then incomplete.
    if (status != exitstatus::fault && expectationFailed) {
        status = exitstatus::expectation;
    }
    if (outputFailed) {
        status = exitstatus::usage;
    }
    // Stored before the report is written, because the report contains it. If that writing fails,
    // only the process's own status can tell.
    report.exitStatus = status;
    if (!options.report.empty()) {
        try {
            report.write(options.report);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmo-headless: %s\n", e.what());
            status = exitstatus::usage;
        }
    }
    return status;
}

// Runs a folder of cases in place of a single program. It checks the outputs and the folder first,
// and turns any standard exception from the runner into a message and a usage error.
int runSuite(const HeadlessOptions& options) {
    if (const std::string problem = options.outputProblem(); !problem.empty()) {
        std::fprintf(stderr, "velmo-headless: %s\n", problem.c_str());
        return exitstatus::usage;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(options.suite, error)) {
        std::fprintf(stderr, "velmo-headless: --suite %s: no such folder\n", options.suite.c_str());
        return exitstatus::usage;
    }
    SuiteRunner::Settings settings;
    settings.dir = options.suite;
    // Each case runs this very program.
    settings.program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    // hardware_concurrency may return 0 when the number is unknown; at least one job is needed.
    settings.jobs =
        options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    settings.junit = options.junit;
    settings.rebaseline = options.rebaseline;
    settings.shard = options.shard;
    settings.shards = options.shards;
    try {
        return SuiteRunner(settings).run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmo-headless: %s\n", e.what());
        return exitstatus::usage;
    }
}

} // namespace

// Chooses between the suite, the single run and the help, which parse has already printed when it
// returns nothing. A bad command line arrives here as UsageError and ends with one line on
// standard error.
int main(int argc, char** argv) {
    // Past a file-size limit a write fails with EFBIG, which every writer reports (a device
    // program's as disk full), instead of the signal ending the process mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        const auto options = HeadlessOptions::parse(argc, argv);
        if (!options) {
            return 0;
        }
        if (!options->suite.empty()) {
            return runSuite(*options);
        }
        // run() gets its own copy of the options. The log is released only afterwards, when the
        // machine that was using it has been destroyed.
        const int status = run(*options);
        Log::getInstance()->freeLogOutput();
        return status;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "velmo-headless: %s\n", e.what());
        return exitstatus::usage;
    }
}
