#include "host/common/speedmeter.h"

#include <gtest/gtest.h>

namespace {

// Feeds samples every 250 ms; slicesPerStep slices between them.
void feed(SpeedMeter& meter, int64_t& ms, uint64_t& slices, int steps, uint64_t slicesPerStep) {
    for (int i = 0; i < steps; ++i) {
        ms += 250;
        slices += slicesPerStep;
        meter.sample(ms, slices);
    }
}

TEST(SpeedMeter, ShowsNothingUntilMostOfASecondIsMeasured) {
    SpeedMeter meter;
    int64_t ms = 10'000;
    uint64_t slices = 500;
    meter.sample(ms, slices);
    feed(meter, ms, slices, 3, 16); // 750 ms
    EXPECT_FALSE(meter.speed());
    feed(meter, ms, slices, 1, 16); // 1000 ms at 64 slices a second
    ASSERT_TRUE(meter.speed());
    EXPECT_DOUBLE_EQ(*meter.speed(), 1.0);
}

TEST(SpeedMeter, MeasuresOnlyTheLastSecond) {
    SpeedMeter meter;
    int64_t ms = 0;
    uint64_t slices = 0;
    meter.sample(ms, slices);
    feed(meter, ms, slices, 8, 32); // two seconds at 200 %
    EXPECT_DOUBLE_EQ(*meter.speed(), 2.0);
    feed(meter, ms, slices, 4, 8); // one second at 50 %
    EXPECT_DOUBLE_EQ(*meter.speed(), 0.5);
}

// A menu held the emulation; the pacer then runs the missed slices back to back. The meter is
// reset when the menu closes, so the burst is never part of what is shown.
TEST(SpeedMeter, AResetDropsWhatCameBeforeAndTheBurstIsNotShown) {
    SpeedMeter meter;
    int64_t ms = 0;
    uint64_t slices = 0;
    meter.sample(ms, slices);
    feed(meter, ms, slices, 4, 16);
    ms += 600;    // the menu
    slices += 38; // the catch-up, already run when the menu closes
    meter.reset();
    EXPECT_FALSE(meter.speed());
    meter.sample(ms, slices);
    feed(meter, ms, slices, 4, 16);
    EXPECT_DOUBLE_EQ(*meter.speed(), 1.0);
}

TEST(SpeedMeter, ANewProgramOrAClockStepBackStartsAgain) {
    struct Case {
        const char* name;
        int64_t msStep;
        uint64_t slicesAfter;
    };
    for (const Case& c : {Case{"slice count back to 0", 250, 0}, Case{"clock back", -5000, 2000}}) {
        SpeedMeter meter;
        int64_t ms = 100'000;
        uint64_t slices = 1000;
        meter.sample(ms, slices);
        feed(meter, ms, slices, 4, 16);
        ASSERT_TRUE(meter.speed()) << c.name;
        ms += c.msStep;
        meter.sample(ms, c.slicesAfter);
        EXPECT_FALSE(meter.speed()) << c.name;
    }
}

TEST(SpeedMeter, APausedMachineReadsZero) {
    SpeedMeter meter;
    int64_t ms = 0;
    uint64_t slices = 77;
    meter.sample(ms, slices);
    feed(meter, ms, slices, 4, 0);
    EXPECT_DOUBLE_EQ(*meter.speed(), 0.0);
}

} // namespace
