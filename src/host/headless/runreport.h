#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// --report FILE.json: what a headless run did, for CI to keep and read.
struct RunReport {
    std::string file;
    uint64_t slices = 0;
    uint64_t instructions = 0;
    uint64_t cycles = 0;
    uint64_t faults = 0;
    std::string firstFault; // the first fault in a line; empty when there was none
    std::string end;        // ended, limit, until or fault
    std::string until;      // the condition that ended the run, as given
    int exitStatus = 0;
    int64_t hostMs = 0;
    std::optional<std::string> screen;    // --dump-screen
    std::optional<std::string> registers; // --dump-regs
    struct Memory {
        uint32_t address = 0;
        std::vector<uint8_t> bytes;
    };
    std::vector<Memory> memory; // --dump-mem
    struct ScreenExpectation {
        std::string file;
        bool match = true;
        int missing = 0;
        int extra = 0;
        std::string difference; // the picture of the difference; empty on a match
    };
    std::optional<ScreenExpectation> expectScreen;

    // The report as a JSON object, keys in a fixed order.
    std::string json() const;
    // Writes json() to path; std::runtime_error naming the file.
    void write(const std::string& path) const;
};
