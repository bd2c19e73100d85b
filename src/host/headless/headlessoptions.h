#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class Option;

// A mistake on the command line: the message names what was wrong; exit status 1.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The calendar time given with --clock.
struct ClockTime {
    int year, month, day, hour, minute, second;
    bool operator==(const ClockTime&) const = default;
};

// A key code posted before the given slice.
struct KeyEvent {
    uint64_t slice;
    uint16_t code;
    bool operator==(const KeyEvent&) const = default;
};

// A part of device RAM printed at the end.
struct MemoryDump {
    uint32_t address;
    uint32_t length;
    bool operator==(const MemoryDump&) const = default;
};

// velmo-headless's command line.
struct HeadlessOptions {
    static constexpr uint64_t defaultSlices = 38400; // ten emulated minutes

    std::string file;
    std::string home;
    std::string root;
    std::vector<std::pair<std::string, std::string>> settings; // --set, in order
    uint64_t slices = defaultSlices;
    std::vector<KeyEvent> keys; // --press and --key, ordered by slice, stable
    std::optional<ClockTime> clock;
    bool dumpScreen = false;
    bool dumpRegs = false;
    std::vector<MemoryDump> dumpMem;
    std::string screenshot;
    std::string wav;
    bool trace = false;
    bool stats = false;

    // The options of argv; UsageError for a bad one. Returns nothing when --help was asked
    // for (the help is then printed to standard output).
    static std::optional<HeadlessOptions> parse(int argc, const char* const* argv);
    // The --set settings on options; UsageError naming an unknown key or a value that does
    // not parse.
    void applySettings(Option& options) const;
    // The help text.
    static std::string help();
};
