#pragma once

#include "host/common/frame.h"
#include "wbios/watchdt.h"

#include <ctime>

// The calendar clock of a headless run: the given time at the start, then as much later as the
// frame's clock has advanced, so it follows emulated time.
class FrameClock : public DeviceClock {
public:
    FrameClock(const std::tm& start, Frame& frame);
    std::tm now() const override;

private:
    std::time_t start;
    Frame& frame;
};
