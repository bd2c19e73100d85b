/*
 * Runs the machine without a window: each poll queues the scripted keys whose slice has come, then
 * stops the run on a signal, a fault, an idle machine or the slice limit.
 */
#include "host/headless/headlesstaviko.h"

#include "directory/unixdirectory.h"
#include "host/common/unixfindfile.h"
#include "other/keybuffer.h"

// The options are kept by reference, so they must outlive the machine.
HeadlessTaviko::HeadlessTaviko(const HeadlessOptions& run, Frame* frame,
                               UnixDirectory* localDirectory, const Option& options,
                               MarloIni* marloIni, std::unique_ptr<DeviceClock> clock)
    : Taviko(frame, localDirectory, options, marloIni, std::move(clock)), run(run) {}

volatile std::sig_atomic_t HeadlessTaviko::signalled = 0;

int HeadlessTaviko::EventProcedure() {
    if (signalled) {
        requestStop();
        return 0;
    }
    const uint64_t slice = getSliceCount();
    while (nextKey < run.keys.size() && run.keys[nextKey].slice <= slice) {
        getKeyBuffer()->enQueueKey(run.keys[nextKey].code);
        ++nextKey;
    }
    // Idle is tested before the limit, so a program that ends exactly at the last slice is not
    // reported as cut off.
    if (run.stopOnFault && getFaultCount() > 0) {
        faulted = true;
        requestStop();
    } else if (*getState() == tavikostate::idle) {
        requestStop();
    } else if (slice >= run.slices) {
        limitReached = true;
        requestStop();
    }
    return 0;
}

std::unique_ptr<SDFindFile> HeadlessTaviko::createSDFindFile(const char* pattern,
                                                             unsigned char attrib) {
    std::string root;
    getLocalDirectory()->getReplacePath(root);
    return std::make_unique<UnixFindFile>(pattern, attrib, root);
}
