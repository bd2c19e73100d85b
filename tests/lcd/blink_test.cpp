/*
 * Checks how blink and reverse regions change the status of single dots in a BlRvTable. Each
 * manager enters numbered regions in the table it was built with, and the tests read the outcome
 * back through getPixelStatus. Blinking moves on only through proceed(), so time here is a count
 * of manager steps: rhythm() takes the steps and records one dot, and runs() shortens that record
 * into countable phases.
 */
#include "lcd/blink.h"
#include "lcd/blinkmgr.h"
#include "lcd/blrvtable.h"
#include "lcd/reversemgr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Display state of dot (x, y) after each of n manager steps: 'o' on, '.' off, 'i' inverted.
std::string rhythm(LcdBlRvMgr& mgr, const BlRvTable& table, int n, int x = 0, int y = 0) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        // The sample follows the step, so the first character is the state after step 1, not the
        // state right after add().
        mgr.proceed();
        out += "o.i"[table.getPixelStatus(x, y) == PixelOn    ? 0
                     : table.getPixelStatus(x, y) == PixelOff ? 1
                                                              : 2];
    }
    return out;
}

// Run-length form: "31o 32i ..." of a rhythm string.
std::string runs(const std::string& s) {
    std::string out;
    // The loop header has no increment: j always ends past i, so i = j makes progress. "oooi"
    // becomes "3o 1i " with a trailing space, which the expected strings need too.
    for (size_t i = 0; i < s.size();) {
        size_t j = i;
        while (j < s.size() && s[j] == s[i]) {
            ++j;
        }
        out += std::to_string(j - i) + s[i] + ' ';
        i = j;
    }
    return out;
}

} // namespace

TEST(Blink, RhythmsBySpeedAndKind) {
    // The values fit a kind in bits 4 and 5 and a speed in bits 6 and 7: 0x90 is kind 1 speed 2.
    // The runs of a case must add up to the 288 steps, as in 31 + 8 * 32 + 1.
    const struct {
        int attribute;
        const char* runs;
    } cases[] = {
        {0x50, "31o 32i 32o 32i 32o 32i 32o 32i 32o 1i "}, // kind 1 speed 1: first phase short
        {0x90, "15o 16i 16o 16i 16o 16i 16o 16i 16o 16i 16o 16i 16o 16i 16o 16i 16o 16i 1o "},
        {0x20, "31. 96o 32. 96o 32. 1o "}, // kind 2 speed 0: blank first, 32 / 96
        {0xE0, "95. 32o 96. 32o 33. "},    // kind 2 speed 3: the reverse
        {0x00, "288o "},                   // kind 0: never visible
        {0x70, "288o "},                   // kind 3: never visible
    };
    for (const auto& c : cases) {
        BlRvTable table;
        BlinkMgr mgr(table);
        ASSERT_EQ(mgr.add(0, 0, 3, 3, c.attribute), 0);
        EXPECT_EQ(runs(rhythm(mgr, table, 288)), c.runs) << std::hex << c.attribute;
    }
}

TEST(Blink, StopShowsAsDrawnAndStartResumes) {
    BlRvTable table;
    BlinkMgr mgr(table);
    ASSERT_EQ(mgr.add(0, 0, 0, 0, 0x50), 0);
    EXPECT_EQ(runs(rhythm(mgr, table, 40)), "31o 9i ");
    EXPECT_EQ(mgr.stop(0), 0);
    EXPECT_EQ(runs(rhythm(mgr, table, 10)), "10o ");
    EXPECT_EQ(mgr.start(0), 0);
    // The inverted phase had used 9 of its 32 steps before the stop, so 23 remain; the 10 steps
    // taken while stopped do not count.
    EXPECT_EQ(runs(rhythm(mgr, table, 30)), "23i 7o ");
    EXPECT_EQ(mgr.stop(5), -1);
    EXPECT_EQ(mgr.start(5), -1);
}

TEST(Blink, NumbersAreReusedAndLimitedToSixteen) {
    BlRvTable table;
    BlinkMgr mgr(table);
    EXPECT_EQ(mgr.add(0, 0, 1, 1, 0x50), 0);
    EXPECT_EQ(mgr.add(0, 0, 1, 1, 0x50), 1);
    EXPECT_EQ(mgr.add(0, 0, 1, 1, 0x50), 2);
    EXPECT_EQ(mgr.del(1), 0);
    EXPECT_EQ(mgr.del(1), -1);
    // The freed number 1 is given out before 3, so a number kept after del() can later name
    // another region.
    EXPECT_EQ(mgr.add(0, 0, 1, 1, 0x50), 1);
    for (int i = 3; i < 16; ++i) {
        EXPECT_EQ(mgr.add(0, 0, 1, 1, 0x50), i);
    }
    // With 0 to 15 in use, the refused add returns 0xFFFF, not -1, and leaves the table as it was.
    EXPECT_EQ(mgr.add(5, 5, 6, 6, 0x50), 0xFFFF);
    EXPECT_EQ(table.getPixelStatus(5, 5), PixelOn);
    EXPECT_EQ(mgr.getRegion(16), nullptr);
}

TEST(Reverse, RegionsCoverRightAndDownFromTheFirstCorner) {
    BlRvTable table;
    ReverseMgr mgr(table);
    // The corners only give the size, |10 - 5| + 1 = 6 by |10 - 7| + 1 = 4, laid out from (10,
    // 10): columns 10 to 15, rows 10 to 13.
    EXPECT_EQ(mgr.add(10, 10, 5, 7), 0);
    const LcdBlRv* region = mgr.getRegion(0);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->getWidth(), 6);
    EXPECT_EQ(region->getHeight(), 4);
    EXPECT_EQ(table.getPixelStatus(15, 13), PixelInvert);
    EXPECT_EQ(table.getPixelStatus(16, 13), PixelOn);
    EXPECT_EQ(table.getPixelStatus(5, 7), PixelOn);
    // Stopping has no visible effect on a reversed region.
    EXPECT_EQ(mgr.stop(0), 0);
    EXPECT_EQ(region->getState(), 1);
    EXPECT_EQ(table.getPixelStatus(12, 12), PixelInvert);
    EXPECT_EQ(mgr.del(0), 0);
    EXPECT_EQ(table.getPixelStatus(12, 12), PixelOn);
}

TEST(Reverse, OverlapsAndScreenEdges) {
    BlRvTable table;
    ReverseMgr reverses(table);
    BlinkMgr blinks(table);
    ASSERT_EQ(reverses.add(0, 0, 9, 9), 0);
    ASSERT_EQ(blinks.add(2, 2, 3, 3, 0x20), 0);
    // Called for its one step, which brings the blink region into its blank phase; the string is
    // dropped.
    rhythm(blinks, table, 1);
    EXPECT_EQ(table.getPixelStatus(2, 2), PixelOff); // the later region decides
    EXPECT_EQ(table.getPixelStatus(5, 5), PixelInvert);
    EXPECT_EQ(blinks.del(0), 0);
    EXPECT_EQ(table.getPixelStatus(2, 2), PixelOn); // shown as drawn though reversed
    EXPECT_EQ(table.getPixelStatus(5, 5), PixelInvert);
    // Only the part on the screen has entries.
    ASSERT_EQ(reverses.add(310, 230, -32768, 32767), 1);
    EXPECT_EQ(table.getPixelStatus(319, 239), PixelInvert);
    // This region lies wholly off the screen, yet it still takes a number.
    ASSERT_EQ(reverses.add(-5, -5, -1, -1), 2);
    reverses.closeAll();
    EXPECT_EQ(table.getPixelStatus(5, 5), PixelOn);
    EXPECT_EQ(table.getPixelStatus(319, 239), PixelOn);
    EXPECT_EQ(reverses.add(0, 0, 0, 0), 0);
}

TEST(BlinkReverseTable, EachDisplayHasItsOwnTable) {
    BlRvTable first;
    BlRvTable second;
    ReverseMgr firstRegions(first);
    ReverseMgr secondRegions(second);
    ASSERT_EQ(firstRegions.add(0, 0, 9, 9), 0);
    EXPECT_EQ(first.getPixelStatus(5, 5), PixelInvert);
    EXPECT_EQ(second.getPixelStatus(5, 5), PixelOn);
    // A manager made later does not wipe the regions another one entered.
    BlinkMgr lateBlinks(first);
    EXPECT_EQ(first.getPixelStatus(5, 5), PixelInvert);
    ASSERT_EQ(secondRegions.add(0, 0, 1, 1), 0);
    EXPECT_EQ(firstRegions.del(0), 0);
    EXPECT_EQ(first.getPixelStatus(5, 5), PixelOn);
    EXPECT_EQ(second.getPixelStatus(1, 1), PixelInvert);
}
