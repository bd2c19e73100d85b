#include "host/common/frame.h"
#include "host/common/virtualframe.h"

#include "log/log.h"
#include "option/option.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

// A clock the test moves by hand; sleeping moves it too and is recorded.
class FakeClockFrame : public Frame {
public:
    using Frame::Frame;
    unsigned long getMilliSec() override { return static_cast<unsigned long>(now); }
    void waitMilliSec(unsigned long ms) override {
        sleeps.push_back(ms);
        now += static_cast<long>(ms);
    }
    long now = 1000;
    std::vector<unsigned long> sleeps;
};

// Runs the loop as the machine does until n slices were due; returns how many were skipped.
int runSlices(Frame& frame, int n, long workMs = 0, long* clock = nullptr) {
    int skipped = 0;
    for (int done = 0; done < n;) {
        if (!frame.checkTime()) {
            continue;
        }
        ++done;
        if (clock) {
            *clock += workMs;
        }
        if (frame.isFrameUpdateSkip()) {
            ++skipped;
        } else {
            frame.endFrameUpdate();
        }
    }
    return skipped;
}

TEST(Frame, TheTableSplitsASecondIntoSixtyFourSlices) {
    EXPECT_EQ(
        std::accumulate(std::begin(Frame::defaultFrameTime), std::end(Frame::defaultFrameTime), 0),
        1000);
}

TEST(Frame, OnTimeOneSecondGivesSixtyFourSlices) {
    Option options;
    FakeClockFrame frame(options);
    frame.startFrame();
    const long start = frame.now;
    EXPECT_EQ(runSlices(frame, 64), 0);
    EXPECT_EQ(frame.getFrameNo(), 0);
    // The first check sleeps 16 ms, then each slice waits for its own length.
    EXPECT_EQ(frame.now - start, 1000);
    EXPECT_EQ(frame.getTotalTime(), 1000);
    EXPECT_EQ(frame.getFrameRateTimes1000(), 64000);
}

TEST(Frame, EarlyWithinTenMillisecondsCountsAsDueAndCarriesTheLead) {
    Option options;
    FakeClockFrame frame(options);
    frame.startFrame();
    frame.now += 11; // slice 0 lasts 16 ms: 5 early
    EXPECT_TRUE(frame.checkTime());
    EXPECT_EQ(frame.getLag(), -5);
    const long slice0 = frame.now;
    frame.now += 5;
    EXPECT_FALSE(frame.checkTime()); // sleeps until slice 1 (16 ms) is due...
    EXPECT_TRUE(frame.checkTime());
    EXPECT_EQ(frame.now - slice0, 16 + 5); // ...5 ms after its nominal length
    EXPECT_EQ(frame.getLag(), 0);
}

TEST(Frame, LateByOneSliceCatchesUpWithoutSkipping) {
    Option options;
    FakeClockFrame frame(options);
    frame.startFrame();
    frame.now += 16 + 16; // one slice late
    EXPECT_TRUE(frame.checkTime());
    EXPECT_EQ(frame.getLag(), 16);
    EXPECT_FALSE(frame.isFrameUpdateSkip()); // lag is within one update plus one slice
    frame.endFrameUpdate();
    EXPECT_TRUE(frame.checkTime()); // the next slice is due at once
    EXPECT_EQ(frame.getLag(), 0);
}

TEST(Frame, LateByTenSlicesSkipsFourUpdatesThenForcesOne) {
    Option options;
    FakeClockFrame frame(options);
    frame.startFrame();
    frame.now += 10 * 16 + 16;
    // The first update took no time, so it no longer protects against skipping.
    EXPECT_TRUE(frame.checkTime());
    frame.isFrameUpdateSkip();
    frame.endFrameUpdate();
    std::string pattern;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(frame.checkTime());
        const bool skip = frame.isFrameUpdateSkip();
        if (!skip) {
            frame.endFrameUpdate();
        }
        pattern += skip ? 's' : 'u';
    }
    EXPECT_EQ(pattern.substr(0, 5), "ssssu"); // the fifth is forced
    EXPECT_GE(frame.getSkipCount(), 4u);
}

TEST(Frame, AStallOfTwoSecondsRunsSlicesBackToBackWithTheForcedUpdateLogged) {
    Option options;
    FakeClockFrame frame(options);
    frame.startFrame();
    EXPECT_EQ(runSlices(frame, 1), 0);
    frame.endFrameUpdate();
    frame.now += 2000;
    int due = 0;
    while (frame.checkTime()) {
        ++due;
        if (!frame.isFrameUpdateSkip()) {
            frame.endFrameUpdate();
        }
    }
    EXPECT_GE(due, 120); // about two seconds of slices, without sleeping in between
    EXPECT_LE(frame.getLag(), 16 + 10);
    EXPECT_GE(frame.getSkipCount(), 4u * (120 / 5) - 4);
}

TEST(Frame, AClockSteppingBackwardsNeverSleepsLongerThanASlice) {
    Option options;
    FakeClockFrame frame(options);
    frame.startFrame();
    EXPECT_EQ(runSlices(frame, 3), 0);
    frame.now -= 100000; // the host clock jumps back
    frame.sleeps.clear();
    EXPECT_EQ(runSlices(frame, 64), 0);
    for (unsigned long s : frame.sleeps) {
        EXPECT_LE(s, 16u + Frame::onTimeMargin);
    }
}

TEST(Frame, TimerSpeedShortensEverySlice) {
    Option options;
    options.set_timer_speed(16); // every slice is 0 or negative: always due
    FakeClockFrame frame(options);
    frame.startFrame();
    for (int i = 0; i < 64; ++i) {
        EXPECT_LE(frame.getFrameTime(i), 0);
    }
    runSlices(frame, 200);
    EXPECT_TRUE(frame.sleeps.empty()); // as fast as the host allows...
    EXPECT_GT(frame.getLag(), 0);      // ...with the lag growing
    options.set_timer_speed(1);
    frame.startFrame(); // the table follows the setting at every start
    EXPECT_EQ(frame.getFrameTime(0), 15);
}

TEST(Frame, EndFrameRightAfterStartLogsZeros) {
    Option options;
    FakeClockFrame frame(options);
    frame.startFrame();
    struct Sink : LogOutput {
        void output(const char* t) override { text += t; }
        std::string text;
    };
    auto sink = std::make_unique<Sink>();
    Sink* kept = sink.get();
    Log::getInstance()->setLogOutput(std::move(sink));
    frame.endFrame();
    const std::string text = kept->text;
    Log::getInstance()->freeLogOutput();
    EXPECT_EQ(text, "\n0 ms, 0 frame,  0.000000 fps, graphic 0.000000 fps (0 frame skip)\n");
    EXPECT_EQ(frame.getFrameRateTimes1000(), 0);
    EXPECT_EQ(frame.getGraphicFrameRateTimes1000(), 0);
}

TEST(VirtualFrame, TimeAdvancesOnlyBySleepingAndRunsAreTheSame) {
    Option options;
    auto run = [&] {
        VirtualFrame frame(options);
        frame.startFrame();
        runSlices(frame, 64 * 60); // a minute of slices
        return std::make_pair(frame.getMilliSec(), frame.getSkipCount());
    };
    const auto first = run();
    EXPECT_EQ(first.first, 60000u); // no drift over an emulated minute
    EXPECT_EQ(first.second, 0u);
    EXPECT_EQ(run(), first);
}

} // namespace
