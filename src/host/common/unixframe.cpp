/*
 * Derives emulated time from the host's steady clock scaled by speed, or at speed 0 from a counter
 * that only waiting moves.
 */
#include "host/common/unixframe.h"

#include <thread>

UnixFrame::UnixFrame(const Option& option) : Frame(option), anchor(Clock::now()) {}

int64_t UnixFrame::emulatedMicros(Clock::time_point now) const {
    if (speed == asFastAsPossible) {
        return anchorMicros + virtualMicros;
    }
    const int64_t host =
        std::chrono::duration_cast<std::chrono::microseconds>(now - anchor).count();
    // At 200 %, 500000 host microseconds add 1000000 emulated ones.
    return anchorMicros + host * speed / 100;
}

unsigned long UnixFrame::getMilliSec() {
    return static_cast<unsigned long>(emulatedMicros(Clock::now()) / 1000);
}

void UnixFrame::waitMilliSec(unsigned long ms) {
    if (speed == asFastAsPossible) {
        virtualMicros += static_cast<int64_t>(ms) * 1000;
        return;
    }
    sleepHost(std::chrono::microseconds(static_cast<int64_t>(ms) * 1000 * 100 / speed));
}

void UnixFrame::setSpeed(int percent) {
    const Clock::time_point now = Clock::now();
    // Taken at the old speed, before the fields below change; otherwise the time already run would
    // be rescaled and the clock would jump.
    anchorMicros = emulatedMicros(now);
    anchor = now;
    virtualMicros = 0;
    speed = percent > 0 ? percent : asFastAsPossible;
}

void UnixFrame::sleepHost(std::chrono::microseconds d) {
    std::this_thread::sleep_for(d);
}
