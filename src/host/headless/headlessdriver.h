#pragma once

#include "host/common/runner.h"
#include "host/headless/headlessoptions.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class DebugSession;
class Taviko;
class UntilWatch;
struct UntilCondition;

// How a headless run ended, as --stats and --report name it.
enum class EndReason { Ended, Limit, Until, Fault };
const char* endReasonName(EndReason reason);

// What velmo-headless does between slices: posts the scripted keys before their slices and
// ends the run when the program has ended, when an --until condition holds, at the slice
// limit, at the first fault with --stop-on-fault, or on a signal.
class HeadlessDriver {
public:
    // run, machine and watch (null: no --until) stay with the caller.
    HeadlessDriver(const HeadlessOptions& run, Taviko& machine, UntilWatch* watch = nullptr);

    // The runner's poll.
    Runner::Poll poll();
    // Why the run ended; Limit until it has.
    EndReason endReason() const { return reason; }
    // The program's first fault in a line (the last of the slice it came in); empty: none.
    const std::string& firstFault() const { return first; }
    // Takes note of a fault of the last slice; poll does it too.
    void noteFault();
    // The --until condition that ended the run; null when none did.
    const UntilCondition* conditionMet() const { return met; }
    // From a signal handler: the run ends at the next poll, as at the slice limit; with a
    // debug session, the machine stops at its next instruction instead.
    static void signalStop() { signalled = 1; }
    // The run's slices count from the machine's count now (a loaded state has its own).
    void countFromHere();
    // Called once, when poll first ends the run: the machine still holds its files.
    std::function<void()> atEnd;
    // --debug: the session reads its commands between slices (not owned; null: none).
    void setSession(DebugSession* s) { session = s; }

private:
    Runner::Poll decide();

    const HeadlessOptions& run;
    Taviko& machine;
    UntilWatch* watch;
    DebugSession* session = nullptr;
    const UntilCondition* met = nullptr;
    std::string first;
    std::size_t nextKey = 0;
    uint64_t checkedSlice = 0; // the slice after which the conditions were last looked at
    uint64_t firstSlice = 0;   // the machine's count at slice 0 of the run
    EndReason reason = EndReason::Limit;
    static volatile std::sig_atomic_t signalled; // the one thing a signal handler may set
};
