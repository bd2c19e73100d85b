#include "host/headless/headlessoptions.h"

#include "input/keybuffer.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>

namespace {

// A whole number, decimal or 0x-hex, that fits in max.
bool parseNumber(const std::string& text, uint64_t max, uint64_t* out) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, hex ? 16 : 10);
    if (begin == end || ec != std::errc() || ptr != end || value > max) {
        return false;
    }
    *out = value;
    return true;
}

// "A:B" split at its first colon.
std::pair<std::string, std::string> splitAt(const std::string& text, const std::string& option) {
    const std::size_t at = text.find(':');
    if (at == std::string::npos) {
        throw UsageError(option + " " + text + ": expected N:VALUE");
    }
    return {text.substr(0, at), text.substr(at + 1)};
}

uint64_t number(const std::string& text, uint64_t max, const std::string& what) {
    uint64_t value = 0;
    if (!parseNumber(text, max, &value)) {
        throw UsageError(what + ": '" + text + "' is not a number from 0 to " +
                         std::to_string(max));
    }
    return value;
}

bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

ClockTime parseClock(const std::string& text) {
    ClockTime t{};
    char tail = 0;
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day,
                              &t.hour, &t.minute, &t.second, &tail);
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool valid = n == 6 && t.year >= 1 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
                       t.day <= days[t.month - 1] + (t.month == 2 && isLeap(t.year)) &&
                       t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
                       t.second >= 0 && t.second <= 59;
    if (!valid) {
        throw UsageError("--clock '" + text + "': expected \"YYYY-MM-DD HH:MM:SS\"");
    }
    return t;
}

} // namespace

std::string HeadlessOptions::help() {
    return R"(Usage: velmo-headless [options] FILE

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
  --clock "YYYY-MM-DD HH:MM:SS"
                        the calendar clock's time at slice 0; it then advances with
                        emulated time
  --dump-screen         at the end, print the visible 102 x 64 window, '#' on, '.' off
  --dump-regs           at the end, print the main thread's registers, or "no main thread"
  --dump-mem ADDR:LEN   at the end, print LEN bytes of device RAM from ADDR; repeatable
  --screenshot FILE     at the end, write the visible window as the desktop shows it (PNG)
  --wav FILE            write every sound block to a 22050 Hz mono 16-bit WAV file
  --trace               write every executed instruction to standard error
  --stats               at the end, print: slices N, cycles N, instructions N, host-ms N,
                        speed xF
  --stop-on-fault       end the run after the slice of the program's first fault
  --help                print this help
  --version             print the version

"The end" is when the program has ended or the slice limit is reached. Dumps go to standard
output in the order above; log messages go to standard error. A fault in the program (an
undefined instruction, an odd access) prints its register report on standard error and the
thread goes on after the faulting instruction; after 16 reports, one line a second counts
the rest.

Exit status: 0 when the run ends, 2 when FILE cannot be loaded, 1 for a usage error, 3 when
--stop-on-fault ended it.
)";
}

std::optional<HeadlessOptions> HeadlessOptions::parse(int argc, const char* const* argv) {
    HeadlessOptions o;
    std::vector<std::string> sets;
    std::vector<std::string> presses;
    std::vector<std::string> keys;
    std::vector<std::string> dumps;
    std::string clock;
    std::string slices;
    bool wantsHelp = false;
    bool wantsVersion = false;

    CLI::App app{"velmo-headless"};
    app.set_help_flag(); // our own help text
    app.add_flag("--help,-h", wantsHelp);
    app.add_flag("--version", wantsVersion);
    o.addTo(app, sets);
    app.add_option("--slices", slices);
    app.add_option("--press", presses)->allow_extra_args(false);
    app.add_option("--key", keys)->allow_extra_args(false);
    app.add_option("--clock", clock);
    app.add_flag("--dump-screen", o.dumpScreen);
    app.add_flag("--dump-regs", o.dumpRegs);
    app.add_option("--dump-mem", dumps)->allow_extra_args(false);
    app.add_option("--screenshot", o.screenshot);
    app.add_option("--wav", o.wav);
    app.add_flag("--trace", o.trace);
    app.add_flag("--stats", o.stats);
    app.add_flag("--stop-on-fault", o.stopOnFault);
    app.add_option("FILE", o.file);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        throw UsageError(e.what());
    }
    if (wantsHelp) {
        std::cout << help();
        return std::nullopt;
    }
    if (wantsVersion) {
        std::cout << "velmo-headless " VELMO_VERSION "\n";
        return std::nullopt;
    }
    if (o.file.empty()) {
        throw UsageError("FILE is required (velmo-headless --help)");
    }
    if (!slices.empty()) {
        o.slices = number(slices, UINT64_MAX / 2, "--slices");
    }
    o.finishSettings(sets);
    for (const std::string& p : presses) {
        const auto [at, name] = splitAt(p, "--press");
        const uint64_t slice = number(at, UINT64_MAX / 2, "--press " + p);
        const unsigned short bit = KeyBuffer::buttonBit(name);
        if (bit == 0) {
            throw UsageError("--press " + p + ": unknown button '" + name +
                             "' (filer menu el enter left up right down)");
        }
        o.keys.push_back({slice, static_cast<uint16_t>(KeyBuffer::pressed | bit)});
        o.keys.push_back({slice + 1, static_cast<uint16_t>(KeyBuffer::released | bit)});
    }
    for (const std::string& k : keys) {
        const auto [at, code] = splitAt(k, "--key");
        o.keys.push_back({number(at, UINT64_MAX / 2, "--key " + k),
                          static_cast<uint16_t>(number(code, 0xFFFF, "--key " + k))});
    }
    std::stable_sort(o.keys.begin(), o.keys.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.slice < b.slice; });
    for (const std::string& d : dumps) {
        const auto [address, length] = splitAt(d, "--dump-mem");
        o.dumpMem.push_back({static_cast<uint32_t>(number(address, 0xFFFFFF, "--dump-mem " + d)),
                             static_cast<uint32_t>(number(length, 0x1000000, "--dump-mem " + d))});
    }
    if (!clock.empty()) {
        o.clock = parseClock(clock);
    }
    return o;
}
