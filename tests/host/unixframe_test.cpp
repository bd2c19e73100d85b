#include "host/common/unixframe.h"

#include "option/option.h"

#include <gtest/gtest.h>

TEST(UnixFrame, MillisecondsCountFromCreationAndSleepingAdvancesThem) {
    Option options;
    UnixFrame frame(options);
    const unsigned long first = frame.getMilliSec();
    EXPECT_LT(first, 1000u); // zero point at creation
    frame.waitMilliSec(5);
    const unsigned long second = frame.getMilliSec();
    EXPECT_GE(second, first + 5);
}

// Sleeps recorded instead of slept, so the pace can be checked without waiting.
class RecordingFrame : public UnixFrame {
public:
    using UnixFrame::UnixFrame;
    std::chrono::microseconds slept{0};

protected:
    void sleepHost(std::chrono::microseconds d) override { slept += d; }
};

TEST(UnixFrame, SpeedScalesTheHostSleepOfAnEmulatedWait) {
    Option options;
    const struct {
        int percent;
        long long hostMicros; // for an emulated wait of 20 ms
    } cases[] = {{100, 20000}, {50, 40000}, {200, 10000}, {400, 5000}};
    for (const auto& c : cases) {
        RecordingFrame frame(options);
        frame.setSpeed(c.percent);
        frame.waitMilliSec(20);
        EXPECT_EQ(frame.slept.count(), c.hostMicros) << c.percent << " %";
        EXPECT_EQ(frame.getSpeed(), c.percent);
    }
}

TEST(UnixFrame, AsFastAsPossibleIsVirtualAndSwitchingBackKeepsTheTime) {
    Option options;
    RecordingFrame frame(options);
    frame.setSpeed(UnixFrame::asFastAsPossible);
    const unsigned long before = frame.getMilliSec();
    frame.waitMilliSec(1000); // an emulated second, no host sleep
    EXPECT_EQ(frame.slept.count(), 0);
    EXPECT_EQ(frame.getMilliSec(), before + 1000);
    frame.setSpeed(100); // time goes on from there, not back to the host's
    EXPECT_GE(frame.getMilliSec(), before + 1000);
    EXPECT_LT(frame.getMilliSec(), before + 2000);
}
