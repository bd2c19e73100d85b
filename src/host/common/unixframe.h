#pragma once

#include "host/common/frame.h"

#include <chrono>

// The frame on the host's monotonic clock. Each slice is measured against that clock, and the
// time lost to waking late is carried over as lag and caught up, so hours of running do not
// drift and a change of the wall clock does not disturb it.
//
// The clock can run faster or slower than the host's (the desktop's speed setting): at 200 %
// an emulated second takes half a host second. At speed 0 it is virtual, as in a headless
// run: sleeping only moves it on, so slices run back to back as fast as the host allows.
class UnixFrame : public Frame {
public:
    static constexpr int asFastAsPossible = 0;

    explicit UnixFrame(const Option& option);

    unsigned long getMilliSec() override;
    void waitMilliSec(unsigned long ms) override;

    // Percent of the host's pace (> 0), or asFastAsPossible. The emulated time goes on from
    // where it is; call sync() afterwards so that the change is not caught up.
    void setSpeed(int percent);
    int getSpeed() const { return speed; }

protected:
    // Sleeps on the host for d (the desktop gives up its lock meanwhile).
    virtual void sleepHost(std::chrono::microseconds d);

private:
    using Clock = std::chrono::steady_clock;
    // Emulated microseconds now.
    int64_t emulatedMicros(Clock::time_point now) const;

    Clock::time_point anchor;  // host time at the last change of speed
    int64_t anchorMicros = 0;  // emulated time then
    int64_t virtualMicros = 0; // the virtual clock's advance at speed 0
    int speed = 100;
};
