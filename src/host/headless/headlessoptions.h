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

// One --until condition: the first that holds after a slice ends the run.
struct UntilCondition {
    enum class Kind { Pc, Memory, End, Idle };
    Kind kind = Kind::End;
    std::string text;     // as given, for messages and the report
    std::string label;    // Pc: the label to look up in the .sym file; empty for an address
    uint32_t address = 0; // Pc, Memory
    int bits = 8;         // Memory: 8, 16 or 24, little-endian
    uint32_t value = 0;   // Memory
    uint64_t slices = 0;  // Idle: slices in a row waiting for a key with nothing drawn
    bool operator==(const UntilCondition&) const = default;
};

// --exit-code-from: a register of the main thread or a byte of device RAM.
struct ExitCodeSource {
    std::string reg;      // d0-d3, a0-a3, pc, mdr, psw; empty for memory
    uint32_t address = 0; // memory
    bool operator==(const ExitCodeSource&) const = default;
};

// velmo-headless's command line: the shared --home, --root and --set, and its own.
struct HeadlessOptions : ConfigOptions {
    static constexpr uint64_t defaultSlices = 38400; // ten emulated minutes

    std::string file;
    uint64_t slices = defaultSlices;
    bool slicesGiven = false;
    std::vector<KeyEvent> keys; // --press and --key, ordered by slice, stable
    std::optional<ClockTime> clock;
    bool dumpScreen = false;
    bool dumpRegs = false;
    std::vector<MemoryDump> dumpMem;
    std::string screenshot;
    std::string wav;
    bool trace = false;
    // --trace-regs, --trace-file, --trace-range A-B, --trace-limit N.
    static constexpr uint64_t defaultTraceLimit = 4000000;
    bool traceRegs = false;
    std::string traceFile;
    uint32_t traceLow = 0;
    uint32_t traceHigh = 0xFFFFFFFF; // inclusive
    uint64_t traceLimit = defaultTraceLimit;
    bool debug = false;                     // --debug: commands on standard input
    std::string logCalls;                   // --log-calls FILE
    std::vector<std::string> logCallGroups; // --log-call-groups: empty for all
    bool stats = false;
    bool stopOnFault = false;
    std::vector<UntilCondition> until;
    std::optional<ExitCodeSource> exitCodeFrom;
    std::string expectScreen;
    std::string report;
    std::string replay;    // --replay FILE
    std::string saveState; // --save-state FILE: written at the end of the run
    std::string loadState; // --load-state FILE: the run starts from it; file may then be empty
    bool force = false;    // play a replay recorded with another program
    // --suite DIR and what goes with it.
    std::string suite;
    unsigned jobs = 0; // -j N; 0: the number of cores
    std::string junit;
    bool rebaseline = false;
    unsigned shard = 1; // --shard K/N
    unsigned shards = 1;

    // The files the run reads and writes, with the option that names each (or what the file
    // is, for the ones read beside them: the program's symbols, the configuration).
    struct NamedFile {
        const char* option;
        std::string path;
    };
    std::vector<NamedFile> inputs() const;
    std::vector<NamedFile> outputs() const;
    // Why an output cannot be written (a missing folder, a directory, no permission) or would
    // replace an input or another output; empty when all can be. Checked before the run.
    std::string outputProblem() const;

    // The options of argv; UsageError for a bad one. Returns nothing when --help was asked
    // for (the help is then printed to standard output).
    static std::optional<HeadlessOptions> parse(int argc, const char* const* argv);
    // The help text.
    static std::string help();
};
