#pragma once

#include "host/headless/headlessoptions.h"
#include "main/taviko.h"

#include <csignal>
#include <cstddef>

// The machine with no window: the host's event poll posts the scripted keys before their
// slices and ends the run when the program has ended or the slice limit is reached.
class HeadlessTaviko : public Taviko {
public:
    HeadlessTaviko(const HeadlessOptions& run, Frame* frame, UnixDirectory* localDirectory,
                   const Option& options, MarloIni* marloIni, std::unique_ptr<DeviceClock> clock);

    // The machine's state when the run ended: a program still running, or idle.
    bool endedByLimit() const { return limitReached; }
    // --stop-on-fault ended the run.
    bool endedByFault() const { return faulted; }
    // From a signal handler: the run ends at the next poll, as at the slice limit.
    static void signalStop() { signalled = 1; }

    std::unique_ptr<SDFindFile> createSDFindFile(const char* pattern,
                                                 unsigned char attrib) override;

protected:
    int EventProcedure() override;

private:
    const HeadlessOptions& run;
    std::size_t nextKey = 0;
    bool limitReached = false;
    bool faulted = false;
    static volatile std::sig_atomic_t signalled; // the one thing a signal handler may set
};
