/*
 * Runs the machine slice by slice at the frame's pace. Each round polls the host first, then
 * checks for the end, for idleness and for the time, and runs at most one slice. The event mutex,
 * if given, is held throughout and offered to others before each poll.
 */
#include "host/common/runner.h"

#include "host/common/eventmutex.h"
#include "host/common/frame.h"
#include "main/taviko.h"

#include <cstdint>
#include <utility>

Runner::Runner(Taviko& machine, Frame& frame, PollFunction poll, EventMutex* eventMutex)
    : machine(machine), frame(frame), poll(std::move(poll)), eventMutex(eventMutex) {}

namespace {

// The event mutex for the loop's time, when there is one.
class Hold {
public:
    explicit Hold(EventMutex* m) : m(m) {
        if (m != nullptr) {
            m->lock();
        }
    }
    ~Hold() {
        if (m != nullptr) {
            m->unlock();
        }
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    EventMutex* m;
};

} // namespace

void Runner::run() {
    // Declared first, so the mutex is released last, after endRun and endFrame.
    const Hold hold(eventMutex);
    frame.startFrame();
    uint64_t starts = machine.getProgramStarts();
    for (;;) {
        Poll next = Poll::Again;
        while (next == Poll::Again) {
            if (eventMutex != nullptr) {
                eventMutex->yield(); // a waiting request goes first
            }
            next = poll();
        }
        if (next == Poll::Stop || machine.isFinished()) {
            break;
        }
        // An idle machine sleeps and then polls again, since a host event may give it work.
        if (machine.isIdle()) {
            frame.wait();
            continue;
        }
        // No slice is due yet, so the host is polled again.
        if (!frame.checkTime()) {
            continue;
        }
        machine.runSlice(&frame);
        if (machine.getProgramStarts() != starts) {
            starts = machine.getProgramStarts();
            frame.startFrame(); // a new start does not catch up the time before it
        }
    }
    machine.endRun();
    frame.endFrame();
}
