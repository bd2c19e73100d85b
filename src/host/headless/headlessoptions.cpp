/*
 * Turns the command line of a headless run into a HeadlessOptions value and checks the files it
 * names. parse has CLI11 collect the arguments, holds values that need checking as text, then
 * turns that text into numbers, key events, conditions and ranges through the helpers in the
 * unnamed namespace, which report bad input by throwing UsageError. Combinations of options are
 * judged only after CLI11 has seen the whole line, so the order of options does not matter to
 * them. The file checks are a separate step: outputProblem compares what outputs and inputs list
 * and returns a message instead of throwing. Nothing here opens or creates a file.
 */
#include "host/headless/headlessoptions.h"

#include "host/common/numbertext.h"
#include "input/keybuffer.h"
#include "memory/memory.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <unistd.h>

namespace {

// "A:B" split at its first colon.
std::pair<std::string, std::string> splitAt(const std::string& text, const std::string& option) {
    // Only the split is checked: either side may come back empty, as in "5:", and is left to the
    // caller to refuse. Later colons stay in the second part, so "3:a:b" gives "3" and "a:b".
    const std::size_t at = text.find(':');
    if (at == std::string::npos) {
        throw UsageError(option + " " + text + ": expected N:VALUE");
    }
    return {text.substr(0, at), text.substr(at + 1)};
}

// Reads text as a number from 0 to max, both included, and throws with what in front of the
// message otherwise. Callers rely on the bound when they narrow the result: a max of 0xFFFF is
// what makes the cast to uint16_t for --key lossless.
uint64_t number(const std::string& text, uint64_t max, const std::string& what) {
    uint64_t value = 0;
    if (!parseNumber(text, max, &value)) {
        throw UsageError(what + ": '" + text + "' is not a number from 0 to " +
                         std::to_string(max));
    }
    return value;
}

std::string hex(uint64_t value) {
    // A 64-bit value takes at most 16 hex digits and the final zero, so 24 bytes hold it. The "0x"
    // is not written; the caller puts it in its message.
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

// The Gregorian rule: 2024 and 2000 are leap years, 1900 is not. parseClock uses the result as 0
// or 1 day added to February.
bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Accepts the six numbers and nothing after them. The field widths are upper limits, so "2024-1-5
// 1:2:3" passes too, while a five-digit year stops the scan at its fifth digit and is refused.
ClockTime parseClock(const std::string& text) {
    ClockTime t{};
    // Catches one character after the seconds. With "2024-02-29 12:00:00Z" sscanf then returns 7
    // instead of 6, which fails the check below; a trailing space is caught as well, since %c
    // skips no white space.
    char tail = 0;
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day,
                              &t.hour, &t.minute, &t.second, &tail);
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The order of the tests matters: the month must be known to be 1 to 12 before it indexes
    // days. For 2024-02-29 the limit is 28 + 1 = 29; for 2023-02-29 it stays 28 and the date is
    // refused. The lower bounds are needed because %d also reads a minus sign.
    const bool valid = n == 6 && t.year >= 1 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
                       t.day <= days[t.month - 1] + (t.month == 2 && isLeap(t.year)) &&
                       t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
                       t.second >= 0 && t.second <= 59;
    if (!valid) {
        throw UsageError("--clock '" + text + "': expected \"YYYY-MM-DD HH:MM:SS\"");
    }
    return t;
}

// A label starts with a letter, '_' or '.', and goes on with these or digits, so no text that
// starts with a digit is one. The casts to unsigned char are needed because isalpha and isalnum
// are undefined for negative char values other than EOF.
bool isLabel(const std::string& text) {
    if (text.empty() ||
        !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_' || text[0] == '.')) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    });
}

// Chooses the kind of condition by the prefix and fills only the fields that kind uses; the others
// keep their defaults. The text as given is kept in the condition, and what puts the whole option
// in front of each error message.
UntilCondition parseUntil(const std::string& text) {
    const std::string what = "--until " + text;
    UntilCondition c;
    c.text = text;
    if (text == "end") {
        c.kind = UntilCondition::Kind::End;
    } else if (text.starts_with("pc=")) {
        c.kind = UntilCondition::Kind::Pc;
        const std::string at = text.substr(3);
        uint64_t address = 0;
        // A number is tried before a label. An address beyond the memory fails here and, starting
        // with a digit, is no label either, so it ends as a usage error and not as a label that
        // does not exist.
        if (parseNumber(at, Memory::size - 1, &address)) {
            c.address = static_cast<uint32_t>(address);
        } else if (isLabel(at) && !std::isdigit(static_cast<unsigned char>(at[0]))) {
            // The label stays text: this code does not look it up, so a misspelt name passes here.
            c.label = at;
        } else {
            throw UsageError(what + ": expected pc=ADDR (below 0x" + hex(Memory::size) +
                             ") or pc=LABEL");
        }
    } else if (text.starts_with("idle=")) {
        c.kind = UntilCondition::Kind::Idle;
        // Half the 64-bit range is the upper bound for slice counts throughout this code, which
        // leaves room to add to them without wrapping. Zero is refused below, as a condition of no
        // idle slices would ask for nothing.
        c.slices = number(text.substr(5), UINT64_MAX / 2, what);
        if (c.slices == 0) {
            throw UsageError(what + ": idle takes a number of slices from 1");
        }
    } else if (text.starts_with("mem:")) {
        c.kind = UntilCondition::Kind::Memory;
        // For "mem:0x1000:16=0xABCD" the part before '=' gives the address 0x1000 and the width
        // 16, and the part after it the value 0xABCD.
        const std::size_t eq = text.find('=');
        if (eq == std::string::npos) {
            throw UsageError(what + ": expected mem:ADDR=VALUE or mem:ADDR:16=VALUE");
        }
        // The text starts with "mem:", so the first '=' is at index 4 or later and eq - 4 cannot
        // go below zero.
        std::string at = text.substr(4, eq - 4);
        if (const std::size_t colon = at.find(':'); colon != std::string::npos) {
            const std::string width = at.substr(colon + 1);
            // Compared as text before std::stoi sees it, so the conversion below cannot throw and
            // bits can only become 8, 16 or 24.
            if (width != "8" && width != "16" && width != "24") {
                throw UsageError(what + ": the width is 8, 16 or 24, not '" + width + "'");
            }
            c.bits = std::stoi(width);
            at = at.substr(0, colon);
        }
        // The whole value has to lie in memory, so the highest address depends on the width:
        // Memory::size - 1 for one byte, Memory::size - 3 for 24 bits. The highest value follows
        // the width too: (1 << 16) - 1 = 65535 for 16 bits.
        const uint32_t bytes = static_cast<uint32_t>(c.bits / 8);
        c.address = static_cast<uint32_t>(number(at, Memory::size - bytes, what + " address"));
        c.value = static_cast<uint32_t>(
            number(text.substr(eq + 1), (1ULL << c.bits) - 1, what + " value"));
    } else {
        throw UsageError(what + ": expected pc=ADDR, pc=LABEL, mem:ADDR=VALUE, end or idle=N");
    }
    return c;
}

// Sets either the address or the register of the source and leaves the other at its default.
// Register names are matched exactly and in lower case, so "D0" is refused.
ExitCodeSource parseExitCode(const std::string& text) {
    static const char* const registers[] = {"d0", "d1", "d2", "d3",  "a0", "a1",
                                            "a2", "a3", "pc", "mdr", "psw"};
    ExitCodeSource source;
    if (text.starts_with("mem:")) {
        source.address = static_cast<uint32_t>(
            number(text.substr(4), Memory::size - 1, "--exit-code-from " + text));
        return source;
    }
    for (const char* r : registers) {
        if (text == r) {
            source.reg = r;
            return source;
        }
    }
    throw UsageError("--exit-code-from " + text +
                     ": expected a register (d0-d3, a0-a3, pc, mdr, psw) or mem:ADDR");
}

// Why path cannot be written, or empty. besideToo: it is written as a new file beside it and
// renamed over it, so its folder must take new files even when the file is there.
std::string writeProblem(const std::string& path, bool besideToo) {
    namespace fs = std::filesystem;
    // The calls with an error code report through it or through the returned status instead of
    // throwing; a file that is not there yet is an ordinary case here, not an error.
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A file written beside and renamed goes where a link to it leads.
    fs::path folder = fs::path(path).parent_path();
    // A rename needs write access where the real file lies. If out.st is a link to /data/real.st,
    // the folder to look at is /data, not the one holding the link. When the link cannot be
    // resolved, the link's own folder is kept.
    if (besideToo && fs::exists(status) && fs::is_symlink(fs::symlink_status(path, error))) {
        if (const fs::path real = fs::canonical(path, error); !error) {
            folder = real.parent_path();
        }
    }
    // A bare name such as "out.png" has no parent path, and an empty path would fail the folder
    // checks below; it stands for the current folder.
    if (folder.empty()) {
        folder = ".";
    }
    if (fs::exists(status)) {
        // Devices, pipes and folders are refused even where they could be opened for writing.
        if (!fs::is_regular_file(status)) {
            return "it is not a regular file";
        }
        if (::access(path.c_str(), W_OK) != 0) {
            return "it is not writable";
        }
        // A file that is written in place needs nothing from its folder once it exists. One that
        // is written beside and renamed still does, so it goes on to the folder checks.
        if (!besideToo) {
            return {};
        }
    }
    // Reached for a file that does not exist yet, or one that will be replaced by a rename. A path
    // that exists but is no folder gets this message too.
    if (!fs::is_directory(fs::status(folder, error))) {
        return "the folder " + folder.string() + " does not exist";
    }
    // Making an entry in a folder takes both write and search permission on it, hence W_OK and
    // X_OK together.
    return ::access(folder.c_str(), W_OK | X_OK) == 0
               ? std::string()
               : "the folder " + folder.string() + " is not writable";
}

// The same file, through links and relative names, whether or not it exists yet (absolute
// first: a relative name of a file yet to be made stays relative in weakly_canonical).
bool sameFile(const std::string& a, const std::string& b) {
    // Each path has its own error code, so that success on the second cannot hide a failure on the
    // first.
    std::error_code errorA;
    std::error_code errorB;
    const auto pathA =
        std::filesystem::weakly_canonical(std::filesystem::absolute(a, errorA), errorA);
    const auto pathB =
        std::filesystem::weakly_canonical(std::filesystem::absolute(b, errorB), errorB);
    // A path that cannot be resolved counts as different from the other. For an output,
    // outputProblem then still goes on to writeProblem.
    return !errorA && !errorB && pathA == pathB;
}

} // namespace

// Lists the files that a run may read, including those no option names directly, so that
// outputProblem can protect them. Whether they exist is not looked at.
std::vector<HeadlessOptions::NamedFile> HeadlessOptions::inputs() const {
    // The labels matter to outputProblem: "FILE" and those starting with "--" are reworded in its
    // message, and other labels are printed as they stand. A new entry should keep to this.
    std::vector<NamedFile> files{{"FILE", file},
                                 {"--expect-screen", expectScreen},
                                 {"--replay", replay},
                                 {"--load-state", loadState}};
    // Read with the program (labels, fault places) and before it (the settings).
    if (!file.empty()) {
        // The extension is replaced, not added to: "demo.ex" gives "demo.sym", and a name without
        // an extension gets ".sym".
        files.push_back(
            {"symbol file", std::filesystem::path(file).replace_extension(".sym").string()});
    }
    // --home wins over the HOME variable. getenv returns null when the variable is unset, which
    // must not reach std::string; with neither given, no configuration files are listed.
    const char* environmentHome = std::getenv("HOME");
    const std::string configuration = !home.empty()                ? home
                                      : environmentHome != nullptr ? environmentHome
                                                                   : "";
    if (!configuration.empty()) {
        files.push_back({"configuration file", configuration + "/.velmo/option.cfg"});
        files.push_back({"configuration file", configuration + "/.velmo/velmo.ini"});
    }
    // Options that were not given have empty paths; they are dropped so that only real names are
    // compared.
    std::erase_if(files, [](const NamedFile& f) { return f.path.empty(); });
    return files;
}

// Lists the files that the options given ask to be written. The order decides the messages: when
// two outputs share a file, outputProblem names the later one as the offender. The "--save-state"
// label is also compared there by its text.
std::vector<HeadlessOptions::NamedFile> HeadlessOptions::outputs() const {
    std::vector<NamedFile> files{{"--screenshot", screenshot}, {"--wav", wav},
                                 {"--report", report},         {"--junit", junit},
                                 {"--save-state", saveState},  {"--log-calls", logCalls},
                                 {"--trace-file", traceFile}};
    std::erase_if(files, [](const NamedFile& f) { return f.path.empty(); });
    return files;
}

// Returns the first problem found, or an empty string when there is none. Each output is compared
// with the inputs, then with the outputs before it, and only then tested for being writable, so a
// clash is reported ahead of a permission problem. parse does not call this; its caller has to,
// before anything is written.
std::string HeadlessOptions::outputProblem() const {
    const std::vector<NamedFile> in = inputs();
    const std::vector<NamedFile> out = outputs();
    for (auto o = out.begin(); o != out.end(); ++o) {
        const std::string named = std::string(o->option) + " " + o->path;
        for (const NamedFile& i : in) {
            if (sameFile(o->path, i.path)) {
                const std::string what = i.option;
                // Words the label for the message: "FILE" becomes "the program", "--replay"
                // becomes "the --replay file", and "symbol file" stays as it is.
                return named + " would overwrite the " +
                       (what == "FILE"           ? std::string("program")
                        : what.starts_with("--") ? what + " file"
                                                 : what) +
                       " " + i.path;
            }
        }
        // Looking only at earlier outputs compares each pair once and never a file with itself.
        for (auto other = out.begin(); other != o; ++other) {
            if (sameFile(o->path, other->path)) {
                return named + " is also the file of " + other->option;
            }
        }
        // The state file is the one output that replaces its target by a rename, so its folder
        // must be writable even when the file exists.
        const bool renamed = o->option == std::string("--save-state");
        if (const std::string problem = writeProblem(o->path, renamed); !problem.empty()) {
            return "Cannot write " + named + ": " + problem;
        }
    }
    return {};
}

// This text is kept by hand and CLI11's own help is turned off in parse, so an option, default or
// range changed there has to be changed here as well. The raw string is printed exactly as it
// stands, line breaks included.
std::string HeadlessOptions::help() {
    return R"(Usage: velmo-headless [options] FILE
       velmo-headless [options] --load-state STATE [FILE]
       velmo-headless --suite DIR [-j N] [--junit FILE] [--rebaseline] [--shard K/N]

Runs FILE - a device executable, or a data file through its association - with no window.
Slices run back to back on a virtual clock (64 slices per emulated second) as fast as the
host allows; the same inputs give the same results on every run.

Options:
  --home DIR            use DIR as HOME: the configuration directory is DIR/.velmo
  --root DIR            the virtual root directory (overrides Common.Directory.RootDirectory)
  --set KEY=VALUE       override one setting of option.cfg; repeatable
  --slices N            stop after N slices even if the program still runs (default 38400)
  --press N:BUTTON      press BUTTON before slice N and release it before slice N+1;
                        BUTTON is one of filer menu el enter left up right down; repeatable
  --key N:CODE          post the raw key code CODE (decimal or 0x-hex) before slice N;
                        repeatable
  --replay FILE         play the input of a replay file (recorded by the desktop's
                        Emulation > Record input...) with its settings, its clock and,
                        unless --slices is given, its length; --press and --key add to it
  --force               play a replay recorded with another program (its SHA-256
                        differs from FILE's)
  --save-state FILE     at the end, write the machine's state to FILE (written whole or not
                        at all: a temporary file, synced, then renamed)
  --load-state FILE     start from the state in FILE instead of the program's start; FILE
                        (the program) may then be left out, or must name the state's
                        program. --slices, --press and --key count the slices of this run,
                        from 0. A state that cannot be loaded: the reason, status 2
  --clock "YYYY-MM-DD HH:MM:SS"
                        the calendar clock's time at slice 0; it then advances with
                        emulated time
  --dump-screen         at the end, print the visible 102 x 64 window, '#' on, '.' off
  --dump-regs           at the end, print the main thread's registers, or "no main thread"
  --dump-mem ADDR:LEN   at the end, print LEN bytes of device RAM from ADDR; repeatable
  --screenshot FILE     at the end, write the visible window as the desktop shows it (PNG)
  --wav FILE            write every sound block to a 22050 Hz mono 16-bit WAV file
  --trace               write every executed instruction to standard error: the slice,
                        the thread, the address, the bytes and the disassembly; a served
                        service call is one more line with its name
  --trace-regs          with --trace, the registers after each instruction too
  --trace-file FILE     with --trace, write the trace to FILE instead
  --trace-range A-B     with --trace, only instructions at addresses A to B (inclusive)
  --trace-limit N       with --trace, stop tracing after N lines with a line saying so
                        (default 4000000)
  --log-calls FILE      write every service call (tavsys, BIOS, LCD, RAVuz) to FILE, one
                        line each: slice, thread, group, name, decoded arguments, result;
                        file calls with the device path, the host path and the bytes moved
  --log-call-groups LIST
                        with --log-calls, only these groups (comma-separated: tavsys,
                        bios, lcd, ravuz)
  --debug               debug FILE with commands read from standard input, one a line
                        (help lists them); every stop prints
                        "stopped at 0xADDR (label+off) in THREAD: REASON"; end of input
                        is quit
  --stats               at the end, print: slices N, cycles N, instructions N, host-ms N,
                        speed xF, end HOW (HOW: ended, limit, until or fault)
  --stop-on-fault       end the run after the slice of the program's first fault
  --until COND          end the run after the first slice in which COND holds; repeatable,
                        the first that holds ends it. COND is one of:
                          pc=ADDR   a thread reached ADDR, or a label of FILE's .sym file
                          mem:ADDR=VALUE  the byte at ADDR is VALUE (mem:ADDR:16=VALUE and
                                    mem:ADDR:24=VALUE: a little-endian 16 or 24-bit value)
                          end       the program ended
                          idle=N    N slices in a row with the main thread waiting for a key
                                    and nothing drawn
  --exit-code-from REG|mem:ADDR
                        the exit status is the low byte of the main thread's register REG
                        (d0-d3, a0-a3, pc, mdr, psw) or the byte at ADDR at the end
  --expect-screen FILE  at the end, compare the window with FILE: a text picture in the
                        --dump-screen format, or a PNG compared with the screenshot; on a
                        mismatch the status is 4 and FILE.diff.png shows the difference
                        (matching dots grey, missing red, extra blue)
  --report FILE         at the end, write a JSON report: slices, instructions, cycles,
                        faults (count, first), how the run ended, exit status, host time,
                        the dumps asked for and the screen check
  --suite DIR           run every case folder under DIR (a folder with an args file: the
                        options and the program; and what the run must give: screen.txt
                        or screen.png, memory.txt in the --dump-mem format, status), print
                        a line per case and a summary; status 4 when a case failed
  -j N, --jobs N        with --suite, N runs at once (default: the number of cores)
  --junit FILE          with --suite, write the results as JUnit XML
  --rebaseline          with --suite, rewrite each case's expected files from its run
                        and say what changed
  --shard K/N           with --suite, run only the K-th of N equal parts (cases i, in
                        name order, with i mod N = K - 1)
  --help                print this help
  --version             print the version

"The end" is when the program has ended, an --until condition holds or the slice limit is
reached. Dumps go to standard output in the order above; log messages go to standard error.
A fault in the program (an undefined instruction, an odd access) prints its register report
on standard error and the thread goes on after the faulting instruction; after 16 reports,
one line a second counts the rest.

Exit status:
  0  the run ended: the program ended, or the slice limit came with no --until asked for
  1  a usage error, found before the run (an empty value, an output that cannot be written,
     or that would overwrite an input, is one); also an output that could not be written
     whole after all (a full disk), the old --save-state file then left as it was
  2  FILE, or the state of --load-state or of the replay, cannot be loaded
  3  --stop-on-fault ended the run at a fault
  4  an expectation (--expect-screen) failed; with --suite, a case failed
  5  --until was given and the slice limit came first
--exit-code-from replaces 0 with its value when the run ends by an --until condition (or,
with no --until, when the program ends). When several apply, the lowest of 3, 4, 5 is given.
)";
}

// Returns the options of a run, or nothing when --help or --version has been answered on standard
// output and there is no run to make. Wrong input leaves by a UsageError, including what CLI11
// itself rejects.
std::optional<HeadlessOptions> HeadlessOptions::parse(int argc, const char* const* argv) {
    HeadlessOptions o;
    // Values that need more than CLI11's own conversion are collected as text and read further
    // down, so their errors come as UsageError with this program's wording. Since empty values are
    // refused, an empty string later means that the option was not given.
    std::vector<std::string> sets;
    std::vector<std::string> presses;
    std::vector<std::string> keys;
    std::vector<std::string> dumps;
    std::string clock;
    std::string slices;
    bool wantsHelp = false;
    bool wantsVersion = false;

    CLI::App app{"velmo-headless"};
    // Has to come before the next line: CLI11 registers a help flag of its own, and adding --help
    // or -h a second time would throw.
    app.set_help_flag(); // our own help text
    app.add_flag("--help,-h", wantsHelp);
    app.add_flag("--version", wantsVersion);
    o.addTo(app, sets);
    app.add_option("--slices", slices);
    // By default a CLI11 option bound to a vector takes as many arguments as follow it. Without
    // this limit "--press 3:enter demo.ex" would take demo.ex as a second press and leave FILE
    // empty. The other repeatable options here need it for the same reason.
    app.add_option("--press", presses)->allow_extra_args(false);
    app.add_option("--key", keys)->allow_extra_args(false);
    app.add_option("--clock", clock);
    app.add_flag("--dump-screen", o.dumpScreen);
    app.add_flag("--dump-regs", o.dumpRegs);
    app.add_option("--dump-mem", dumps)->allow_extra_args(false);
    app.add_option("--screenshot", o.screenshot);
    app.add_option("--wav", o.wav);
    app.add_flag("--trace", o.trace);
    app.add_flag("--trace-regs", o.traceRegs);
    app.add_option("--trace-file", o.traceFile);
    std::string traceRange;
    std::string traceLimit;
    app.add_option("--trace-range", traceRange);
    app.add_option("--trace-limit", traceLimit);
    app.add_option("--log-calls", o.logCalls);
    std::string logGroups;
    app.add_option("--log-call-groups", logGroups);
    app.add_flag("--debug", o.debug);
    app.add_flag("--stats", o.stats);
    app.add_flag("--stop-on-fault", o.stopOnFault);
    std::vector<std::string> untils;
    std::string exitCode;
    app.add_option("--until", untils)->allow_extra_args(false);
    app.add_option("--exit-code-from", exitCode);
    app.add_option("--expect-screen", o.expectScreen);
    app.add_option("--report", o.report);
    std::string jobs;
    std::string shard;
    app.add_option("--replay", o.replay);
    app.add_option("--save-state", o.saveState);
    app.add_option("--load-state", o.loadState);
    app.add_flag("--force", o.force);
    app.add_option("--suite", o.suite);
    app.add_option("-j,--jobs", jobs);
    app.add_option("--junit", o.junit);
    app.add_flag("--rebaseline", o.rebaseline);
    app.add_option("--shard", shard);
    app.add_option("FILE", o.file);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Callers then have one exception type to handle for a bad command line.
        throw UsageError(e.what());
    }
    // An empty value would quietly ask for nothing: --expect-screen "$EXPECTED" with the
    // variable unset would check no screen and pass.
    for (const CLI::Option* option : app.get_options()) {
        // Flags expect no value and are left out by the first test. The raw results are examined,
        // so each value of a repeatable option counts, not only the last.
        if (option->get_expected_min() > 0 &&
            std::any_of(option->results().begin(), option->results().end(),
                        [](const std::string& r) { return r.empty(); })) {
            throw UsageError(
                (option->get_name().empty() ? std::string("FILE") : option->get_name()) +
                ": an empty value");
        }
    }
    // Answered before the checks on required and conflicting options, so --help works without a
    // FILE. An unknown option or an empty value beside it is still an error, as those were found
    // above.
    if (wantsHelp) {
        std::cout << help();
        return std::nullopt;
    }
    if (wantsVersion) {
        std::cout << "velmo-headless " VELMO_VERSION "\n";
        return std::nullopt;
    }
    // Used both ways: with --suite only these are allowed, and without it none of them is. A new
    // suite option has to be added here as well as registered above.
    static const char* const suiteOptions[] = {"--suite", "-j", "--junit", "--rebaseline",
                                               "--shard"};
    if (!o.suite.empty()) {
        // A suite's runs take their options from its cases.
        for (const CLI::Option* option : app.get_options()) {
            // check_name knows an option by any of its names, so "-j" in the list covers --jobs
            // too.
            const bool suiteOwn = std::any_of(std::begin(suiteOptions), std::end(suiteOptions),
                                              [&](const char* n) { return option->check_name(n); });
            if (option->count() > 0 && !suiteOwn) {
                throw UsageError("--suite takes only -j, --junit, --rebaseline and --shard, not " +
                                 option->get_name());
            }
        }
    } else {
        for (const CLI::Option* option : app.get_options()) {
            if (option->count() > 0 && option->get_name() != "--suite" &&
                std::any_of(std::begin(suiteOptions), std::end(suiteOptions),
                            [&](const char* n) { return option->check_name(n); })) {
                throw UsageError(option->get_name() + " goes with --suite DIR");
            }
        }
        // A replay may name the state, and through it the program.
        if (o.file.empty() && o.loadState.empty() && o.replay.empty()) {
            throw UsageError("FILE is required (velmo-headless --help)");
        }
        if (!o.loadState.empty() && !clock.empty()) {
            throw UsageError("--clock goes without --load-state: the clock comes from the state");
        }
    }
    if (!jobs.empty()) {
        // At most 1024 runs at once. When the option is missing, jobs keeps its default.
        o.jobs = static_cast<unsigned>(number(jobs, 1024, "-j"));
        if (o.jobs == 0) {
            throw UsageError("-j: at least one run at a time");
        }
    }
    if (!shard.empty()) {
        const std::size_t slash = shard.find('/');
        const std::string what = "--shard " + shard + " (K/N, 1 <= K <= N)";
        if (slash == std::string::npos) {
            throw UsageError(what);
        }
        // "2/5" gives shard 2 and shards 5. Both are counted from 1, and the slash must be there
        // even for a single part, "1/1".
        o.shard = static_cast<unsigned>(number(shard.substr(0, slash), 1 << 20, what));
        o.shards = static_cast<unsigned>(number(shard.substr(slash + 1), 1 << 20, what));
        // N = 0 needs no test of its own: K is at least 1 by then and so greater than N.
        if (o.shard < 1 || o.shard > o.shards) {
            throw UsageError(what);
        }
    }
    if (!traceLimit.empty()) {
        o.traceLimit = number(traceLimit, UINT64_MAX / 2, "--trace-limit");
    }
    if (!traceRange.empty()) {
        const std::size_t dash = traceRange.find('-');
        const std::string what = "--trace-range " + traceRange + " (A-B, A <= B)";
        if (dash == std::string::npos) {
            throw UsageError(what);
        }
        // Both ends belong to the range and must fit in 24 bits. "0x400-0x4FF" covers both
        // addresses, and equal ends pick a single address.
        o.traceLow = static_cast<uint32_t>(number(traceRange.substr(0, dash), 0xFFFFFF, what));
        o.traceHigh = static_cast<uint32_t>(number(traceRange.substr(dash + 1), 0xFFFFFF, what));
        if (o.traceLow > o.traceHigh) {
            throw UsageError(what);
        }
    }
    // The texts are tested, not the numbers read from them, because a limit or range equal to its
    // default would look as if it had not been given.
    if ((o.traceRegs || !o.traceFile.empty() || !traceRange.empty() || !traceLimit.empty()) &&
        !o.trace) {
        throw UsageError("--trace-regs, --trace-file, --trace-range and --trace-limit go with "
                         "--trace");
    }
    if (!logGroups.empty()) {
        std::size_t start = 0;
        // The "<=" gives the text after the last comma its turn even when it is empty. With
        // "bios," the second round starts at 5, the length of the text, finds the group "" and
        // refuses it; after the last group start is one past the length and the loop ends.
        while (start <= logGroups.size()) {
            // find returns npos, the largest size_t, when no comma is left; std::min turns that
            // into the end of the text.
            const std::size_t comma = std::min(logGroups.find(',', start), logGroups.size());
            const std::string group = logGroups.substr(start, comma - start);
            if (group != "tavsys" && group != "bios" && group != "lcd" && group != "ravuz") {
                throw UsageError("--log-call-groups: no group '" + group +
                                 "' (tavsys, bios, lcd, ravuz)");
            }
            o.logCallGroups.push_back(group);
            start = comma + 1;
        }
        if (o.logCalls.empty()) {
            throw UsageError("--log-call-groups goes with --log-calls FILE");
        }
    }
    if (!slices.empty()) {
        // Kept apart from the number, since a replay sets the length of the run unless --slices
        // was given, even if it was given with the default value.
        o.slicesGiven = true;
        o.slices = number(slices, UINT64_MAX / 2, "--slices");
    }
    o.finishSettings(sets);
    // One press becomes two events: "10:enter" posts the press before slice 10 and the release
    // before slice 11. The bound on the slice number keeps slice + 1 from wrapping to 0.
    for (const std::string& p : presses) {
        const auto [at, name] = splitAt(p, "--press");
        const uint64_t slice = number(at, UINT64_MAX / 2, "--press " + p);
        const unsigned short bit = KeyBuffer::buttonBit(name);
        // buttonBit gives 0 for a name it does not know, and an event without a button bit must
        // not be queued.
        if (bit == 0) {
            throw UsageError("--press " + p + ": unknown button '" + name +
                             "' (filer menu el enter left up right down)");
        }
        o.keys.push_back({slice, static_cast<uint16_t>(KeyBuffer::pressed | bit)});
        o.keys.push_back({slice + 1, static_cast<uint16_t>(KeyBuffer::released | bit)});
    }
    // A raw code is a single event and is posted as given; no release is added for it.
    for (const std::string& k : keys) {
        const auto [at, code] = splitAt(k, "--key");
        o.keys.push_back({number(at, UINT64_MAX / 2, "--key " + k),
                          static_cast<uint16_t>(number(code, 0xFFFF, "--key " + k))});
    }
    // Presses and raw keys were appended in separate loops, so they are merged by slice here. The
    // sort must be stable: for "--press 5:up --press 6:up" the release of the first and the press
    // of the second both fall on slice 6 and have to stay in that order.
    std::stable_sort(o.keys.begin(), o.keys.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.slice < b.slice; });
    for (const std::string& d : dumps) {
        const auto [address, length] = splitAt(d, "--dump-mem");
        // The length may be one more than the highest address, so "0:0x1000000" names the full
        // 24-bit range. Dumps keep the order of the command line.
        o.dumpMem.push_back({static_cast<uint32_t>(number(address, 0xFFFFFF, "--dump-mem " + d)),
                             static_cast<uint32_t>(number(length, 0x1000000, "--dump-mem " + d))});
    }
    if (!clock.empty()) {
        o.clock = parseClock(clock);
    }
    for (const std::string& u : untils) {
        o.until.push_back(parseUntil(u));
    }
    if (!exitCode.empty()) {
        o.exitCodeFrom = parseExitCode(exitCode);
    }
    return o;
}
