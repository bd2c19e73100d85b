#include "host/headless/headlessdriver.h"

#include "main/taviko.h"

HeadlessDriver::HeadlessDriver(const HeadlessOptions& run, Taviko& machine)
    : run(run), machine(machine) {}

volatile std::sig_atomic_t HeadlessDriver::signalled = 0;

Runner::Poll HeadlessDriver::poll() {
    if (signalled) {
        return Runner::Poll::Stop;
    }
    const uint64_t slice = machine.getSliceCount();
    while (nextKey < run.keys.size() && run.keys[nextKey].slice <= slice) {
        machine.postKey(run.keys[nextKey].code);
        ++nextKey;
    }
    if (run.stopOnFault && machine.getFaultCount() > 0) {
        faulted = true;
        return Runner::Poll::Stop;
    }
    if (*machine.getState() == tavikostate::idle) {
        return Runner::Poll::Stop;
    }
    if (slice >= run.slices) {
        limitReached = true;
        return Runner::Poll::Stop;
    }
    return Runner::Poll::Go;
}
