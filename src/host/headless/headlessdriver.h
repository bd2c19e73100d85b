#pragma once

#include "host/common/runner.h"
#include "host/headless/headlessoptions.h"

#include <csignal>
#include <cstddef>

class Taviko;

// What velmo-headless does between slices: posts the scripted keys before their slices and
// ends the run when the program has ended, at the slice limit, at the first fault with
// --stop-on-fault, or on a signal.
class HeadlessDriver {
public:
    // run and machine stay with the caller.
    HeadlessDriver(const HeadlessOptions& run, Taviko& machine);

    // The runner's poll.
    Runner::Poll poll();
    // The run ended with the program still running at the slice limit.
    bool endedByLimit() const { return limitReached; }
    // --stop-on-fault ended the run.
    bool endedByFault() const { return faulted; }
    // From a signal handler: the run ends at the next poll, as at the slice limit.
    static void signalStop() { signalled = 1; }

private:
    const HeadlessOptions& run;
    Taviko& machine;
    std::size_t nextKey = 0;
    bool limitReached = false;
    bool faulted = false;
    static volatile std::sig_atomic_t signalled; // the one thing a signal handler may set
};
