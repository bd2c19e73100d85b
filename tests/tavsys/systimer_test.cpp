/*
 * Checks a countdown timer and a date block, both seen through device memory. The timer tests load
 * hours, minutes, seconds and quarter seconds, set the run state at 0xA08 to 2, and call decrement
 * once per quarter. The mask at 0x340 enables events; raised ones appear at 0x344 and as keys in
 * the key buffer. The WatchDT tests move a pinned clock and read seven 16-bit words from 0x390.
 */
#include "tavsys/systimer.h"

#include "input/keybuffer.h"
#include "memory/memory.h"
#include "memory/tavaddress.h"
#include "wbios/watchdt.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Members are built from top to bottom, so their order matters: keys needs address and state, and
// timer needs address and keys.
struct SysTimerTest : ::testing::Test {
    Memory ram;
    TavAddress address{ram};
    TavikoState state = tavikostate::running;
    KeyBuffer keys{&address, &state};
    SysTimer timer{&address, &keys};
    MemoryForInside& m = *address.memory;

    // Leaves the timer running: 2 is the state in which decrement counts. A test of a stopped
    // timer overwrites 0xA08 afterwards.
    void start(int h, int mi, int s, int co) {
        timer.writeHour(h);
        timer.writeMin(mi);
        timer.writeSec(s);
        timer.writeCo(co);
        m.write16(0xA08, 2);
    }
    // Clears what it reads, so the next call reports just the events raised since this one.
    uint32_t takePending() {
        const uint32_t p = static_cast<uint32_t>(m.read32(0x344));
        m.write32(0x344, 0);
        return p;
    }
};

TEST_F(SysTimerTest, StoppedTimerDoesNotMove) {
    for (unsigned short runState : {0, 1, 3}) {
        start(0, 0, 5, 2);
        m.write16(0xA08, runState);
        timer.decrement();
        EXPECT_EQ(timer.readCo(), 2);
        EXPECT_EQ(timer.readSec(), 5);
    }
}

TEST_F(SysTimerTest, QuartersThenSecondsWithBorrows) {
    struct Case {
        int h, mi, s, co;
        int eh, emi, es, eco;
    };
    const Case cases[] = {
        {0, 0, 10, 2, 0, 0, 10, 1}, // a quarter
        {0, 0, 10, 0, 0, 0, 9, 3},  // a second
        {0, 5, 0, 0, 0, 4, 59, 3},  // borrow from minutes
        {1, 0, 0, 0, 0, 59, 59, 3}, // borrow from hours
    };
    for (const Case& c : cases) {
        start(c.h, c.mi, c.s, c.co);
        timer.decrement();
        EXPECT_EQ(timer.readHour(), c.eh);
        EXPECT_EQ(timer.readMin(), c.emi);
        EXPECT_EQ(timer.readSec(), c.es);
        EXPECT_EQ(timer.readCo(), c.eco);
        EXPECT_EQ(m.read16_u(0xA08), 2u);
    }
}

TEST_F(SysTimerTest, LastFiveSecondsAndExpiryRaiseEnabledEvents) {
    m.write32(0x340, 0x7000000);
    // The first decrement goes from 5 s to 4 s and 3 quarters and raises events; three silent
    // quarters then lead to 4 s. After step 4 the count is zero, and the decrement of step 5
    // expires.
    start(0, 0, 5, 0);
    std::vector<uint32_t> pending;
    for (int step = 0; step < 6; ++step) {
        timer.decrement();
        pending.push_back(takePending());
        if (step < 5) {
            for (int q = 0; q < 3; ++q) {
                timer.decrement();
                EXPECT_EQ(takePending(), 0u);
            }
        }
    }
    for (int step = 0; step < 5; ++step) {
        EXPECT_EQ(pending[step], 0x5000000u) << step;
    }
    // Expiry adds 0x2000000 to the two bits that each of the last five seconds raises.
    EXPECT_EQ(pending[5], 0x7000000u);
    EXPECT_EQ(m.read16_u(0xA08), 1u);
    EXPECT_EQ(timer.readCo() | timer.readSec() | timer.readMin() | timer.readHour(), 0);
    EXPECT_EQ(keys.count(), 13); // one event key per raised event: 2 per step, 3 at expiry
}

TEST_F(SysTimerTest, AnHourRunsOutAfter3600Seconds) {
    m.write32(0x340, 0x2000000);
    start(1, 0, 0, 0);
    timer.decrement();
    EXPECT_EQ(timer.readHour(), 0);
    EXPECT_EQ(timer.readMin(), 59);
    EXPECT_EQ(timer.readSec(), 59);
    // 59:59 and 3 quarters make 3599 * 4 + 3 = 14399 quarters, so the loop ends on exactly zero.
    // Zero still counts as running; expiry takes one more decrement.
    for (int q = 0; q < 3599 * 4 + 3; ++q) {
        timer.decrement();
    }
    EXPECT_EQ(m.read16_u(0xA08), 2u);
    EXPECT_EQ(takePending(), 0u);
    timer.decrement();
    EXPECT_EQ(m.read16_u(0xA08), 1u);
    EXPECT_EQ(takePending(), 0x2000000u);
    EXPECT_EQ(keys.deQueueKey(), 0x8000);
}

TEST_F(SysTimerTest, DisabledEventsLeaveQueueAlone) {
    // A zero count expires at the first decrement. No enable mask is written, so the state changes
    // without an event or a key.
    start(0, 0, 0, 0);
    timer.decrement();
    EXPECT_EQ(m.read16_u(0xA08), 1u);
    EXPECT_EQ(keys.count(), 0);
    EXPECT_EQ(m.read32(0x344), 0u);
}

// tm counts years from 1900 and months from 0. The weekday is left at 0, so the weekdays expected
// below have to be worked out from the date.
std::tm at(int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return t;
}

struct WatchDTTest : SysTimerTest {
    std::vector<unsigned> fields() const {
        std::vector<unsigned> f;
        for (int i = 0; i < 7; ++i) {
            f.push_back(static_cast<unsigned>(m.read16_u(0x390 + 2 * i)));
        }
        return f;
    }
};

TEST_F(WatchDTTest, PinnedClockThroughDayMonthAndYearChange) {
    auto clock = std::make_unique<PinnedClock>(at(2024, 12, 31, 23, 59, 58));
    // The watch takes over the clock; this plain pointer is for moving the time and is good while
    // watch lives.
    PinnedClock* pinned = clock.get();
    WatchDT watch(&address, std::move(clock));
    EXPECT_EQ(fields(), (std::vector<unsigned>{2024, 12, 31, 2, 23, 59, 58}));
    pinned->advance(1);
    watch.updateWatchDT();
    EXPECT_EQ(fields(), (std::vector<unsigned>{2024, 12, 31, 2, 23, 59, 59}));
    pinned->advance(1);
    watch.updateWatchDT();
    EXPECT_EQ(fields(), (std::vector<unsigned>{2025, 1, 1, 3, 0, 0, 0}));
    EXPECT_EQ(watch.getYearBcd(), 0x2025u);
    EXPECT_EQ(watch.getMonthBcd(), 0x01u);

    pinned->set(at(2024, 2, 28, 23, 59, 59)); // leap day next
    pinned->advance(1);
    watch.updateWatchDT();
    EXPECT_EQ(fields(), (std::vector<unsigned>{2024, 2, 29, 4, 0, 0, 0}));
    pinned->advance(24 * 3600);
    watch.updateWatchDT();
    EXPECT_EQ(fields(), (std::vector<unsigned>{2024, 3, 1, 5, 0, 0, 0}));
}

TEST_F(WatchDTTest, AnswersFromLastUpdateNotFromDeviceMemory) {
    WatchDT watch(&address, std::make_unique<PinnedClock>(at(2024, 3, 5, 7, 8, 9)));
    m.write16(0x390, 1999);
    EXPECT_EQ(watch.getYear(), 2024);
    EXPECT_EQ(watch.getMDayBcd(), 0x05u);
    EXPECT_EQ(watch.getHourBcd(), 0x07u);
    EXPECT_EQ(watch.getMinBcd(), 0x08u);
    EXPECT_EQ(watch.getSecBcd(), 0x09u);
}

TEST(WatchDTBcd, SixLowestDigits) {
    struct Case {
        int n;
        unsigned long bcd;
    };
    // Digits above the sixth are dropped, so 1234567 gives 0x234567, and a negative number gives
    // 0.
    for (const Case& c : {Case{2024, 0x2024}, Case{7, 0x07}, Case{59, 0x59}, Case{0, 0},
                          Case{1234567, 0x234567}, Case{-3, 0}}) {
        EXPECT_EQ(WatchDT::toBcd(c.n), c.bcd) << c.n;
    }
}

TEST(WatchDTSystem, SystemClockGivesAPlausibleDate) {
    Memory ram;
    TavAddress address{ram};
    WatchDT watch(&address);
    EXPECT_GE(watch.getYear(), 2024);
    EXPECT_GE(watch.getMonth(), 1);
    EXPECT_LE(watch.getMonth(), 12);
}

} // namespace
