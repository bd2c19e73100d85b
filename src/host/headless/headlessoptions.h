#pragma once

#include "host/common/configoptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// velmo-headless's command line: the shared --home, --root and --set, and its own.
struct HeadlessOptions : ConfigOptions {
    static constexpr uint64_t defaultSlices = 38400; // ten emulated minutes

    std::string file;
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
    bool stopOnFault = false;

    // The options of argv; UsageError for a bad one. Returns nothing when --help was asked
    // for (the help is then printed to standard output).
    static std::optional<HeadlessOptions> parse(int argc, const char* const* argv);
    // The help text.
    static std::string help();
};
