#include "host/headless/frameclock.h"

FrameClock::FrameClock(const std::tm& startTime, Frame& frame) : frame(frame) {
    std::tm t = startTime;
    start = ::timegm(&t); // no time zone: the device shows the time as given
}

std::tm FrameClock::now() const {
    const std::time_t t = start + static_cast<std::time_t>(frame.getMilliSec() / 1000);
    std::tm out{};
    ::gmtime_r(&t, &out);
    return out;
}
