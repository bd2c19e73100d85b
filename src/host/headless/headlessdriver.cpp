/*
 * Decides before each slice whether a headless run goes on. poll wraps decide, which posts due
 * keys, lets a debug session read commands and then tests the reasons to end. The order of the
 * tests sets which reason is given when several hold: a fault comes before a met condition, then
 * the program's own end, then the slice limit.
 */
#include "host/headless/headlessdriver.h"

#include "host/headless/debugsession.h"
#include "host/headless/untilwatch.h"
#include "main/taviko.h"

const char* endReasonName(EndReason reason) {
    switch (reason) {
    case EndReason::Ended:
        return "ended";
    case EndReason::Limit:
        return "limit";
    case EndReason::Until:
        return "until";
    case EndReason::Fault:
        return "fault";
    }
    return "limit";
}

HeadlessDriver::HeadlessDriver(const HeadlessOptions& run, Taviko& machine, UntilWatch* watch)
    : run(run), machine(machine), watch(watch) {}

volatile std::sig_atomic_t HeadlessDriver::signalled = 0;

void HeadlessDriver::noteFault() {
    if (first.empty() && machine.getFaultCount() > 0) {
        first = machine.getLastFault();
    }
}

void HeadlessDriver::countFromHere() {
    firstSlice = machine.getSliceCount();
    checkedSlice = 0;
}

Runner::Poll HeadlessDriver::poll() {
    const Runner::Poll next = decide();
    if (next == Runner::Poll::Stop && atEnd) {
        // Moved out and cleared before the call, so a further poll that stops again does not run
        // it twice.
        std::function<void()> once = std::move(atEnd);
        atEnd = nullptr;
        once();
    }
    return next;
}

Runner::Poll HeadlessDriver::decide() {
    noteFault();
    // With a session the signal is used up here and becomes a debugger stop; without one it stays
    // set and ends the run below.
    if (signalled && session != nullptr) {
        signalled = 0;
        session->interrupt();
    }
    if (signalled) {
        reason = EndReason::Limit;
        return Runner::Poll::Stop;
    }
    const uint64_t slice = machine.getSliceCount() - firstSlice;
    // Keys must be sorted by slice, since one that is not yet due holds back those behind it.
    while (nextKey < run.keys.size() && run.keys[nextKey].slice <= slice) {
        machine.postKey(run.keys[nextKey].code);
        ++nextKey;
    }
    if (session != nullptr && !session->betweenSlices()) {
        reason = EndReason::Limit;
        return Runner::Poll::Stop;
    }
    if (run.stopOnFault && machine.getFaultCount() > 0) {
        reason = EndReason::Fault;
        return Runner::Poll::Stop;
    }
    // Looked at once a slice has run: what the program has done, not what it was loaded with.
    // The runner may poll more than once between two slices.
    if (watch != nullptr && slice > 0 && slice != checkedSlice) {
        checkedSlice = slice;
        met = watch->check();
        if (met != nullptr) {
            reason = EndReason::Until;
            return Runner::Poll::Stop;
        }
    }
    if (*machine.getState() == tavikostate::idle) {
        reason = EndReason::Ended;
        return Runner::Poll::Stop;
    }
    if (slice >= run.slices) {
        reason = EndReason::Limit;
        return Runner::Poll::Stop;
    }
    return Runner::Poll::Go;
}
