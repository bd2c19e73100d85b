#pragma once

#include "base/register.h"
#include "cpu/cpuobserver.h"
#include "host/headless/headlessoptions.h"

#include <optional>
#include <string>
#include <vector>

class Taviko;

// Watches a headless run for its --until conditions and keeps what --exit-code-from reads.
// As a CPU observer (only when a pc condition or a register exit code needs one) it sees
// every instruction of every thread; the other conditions are looked at between slices.
class UntilWatch : public CpuObserver {
public:
    // Labels of pc conditions become addresses from the symbol file beside program (its name
    // with .sym for its extension); a message naming the problem, or empty.
    static std::string resolveLabels(std::vector<UntilCondition>& conditions,
                                     const std::string& program);

    // machine stays with the caller; next (trace) is told of every instruction too.
    UntilWatch(std::vector<UntilCondition> conditions, std::optional<ExitCodeSource> exitCode,
               Taviko& machine, CpuObserver* next);

    // Whether the machine must report instructions to this watch.
    bool wantsInstructions() const;
    void beforeInstruction(const Cpu& cpu) override;

    // After a slice: the first condition that holds, or null. Call once a slice.
    const UntilCondition* check();
    // The exit status --exit-code-from asks for, read now; none when it was not given.
    std::optional<int> exitCode() const;

private:
    bool holds(const UntilCondition& c);

    std::vector<UntilCondition> conditions;
    std::optional<ExitCodeSource> exitCodeSource;
    Taviko& machine;
    CpuObserver* next;
    std::vector<uint32_t> pcAddresses; // of the pc conditions, for the per-instruction test
    std::vector<bool> pcReached;       // parallel to pcAddresses
    bool watchesRegisters = false;
    Register lastMainRegisters; // the main thread's, before its latest instruction
    std::string screen;         // the window at the last check, for idle
    std::string previousScreen;
    uint64_t idleSlices = 0;
};
