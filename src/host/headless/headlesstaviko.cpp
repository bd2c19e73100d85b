#include "host/headless/headlesstaviko.h"

#include "other/keybuffer.h"

HeadlessTaviko::HeadlessTaviko(const HeadlessOptions& run, Frame* frame, Directory* localDirectory,
                               const Option& options, MarloIni* marloIni,
                               std::unique_ptr<DeviceClock> clock)
    : Taviko(frame, localDirectory, options, marloIni, std::move(clock)), run(run) {}

int HeadlessTaviko::EventProcedure() {
    const uint64_t slice = getSliceCount();
    while (nextKey < run.keys.size() && run.keys[nextKey].slice <= slice) {
        getKeyBuffer()->enQueueKey(run.keys[nextKey].code);
        ++nextKey;
    }
    if (*getState() == tavikostate::idle) {
        requestStop();
    } else if (slice >= run.slices) {
        limitReached = true;
        requestStop();
    }
    return 0;
}
