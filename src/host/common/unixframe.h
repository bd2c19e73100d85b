#pragma once

#include "main/frame.h"

#include <chrono>

// The frame on the host's monotonic clock. Each slice is measured against that clock, and the
// time lost to waking late is carried over as lag and caught up, so hours of running do not
// drift and a change of the wall clock does not disturb it.
class UnixFrame : public Frame {
public:
    explicit UnixFrame(const Option& option);

    unsigned long getMilliSec() override;
    void waitMilliSec(unsigned long ms) override;

private:
    std::chrono::steady_clock::time_point start;
};
