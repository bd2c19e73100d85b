#include "lcd/blrvtable.h"
#include "lcd/cmlcdpixdefault.h"
#include "lcd/cmlcdpixdefault_noai.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

const BlRvTable noRegions; // every dot as drawn

} // namespace

TEST(CMLcdPix, SizesAndTablesFollowTheExpansion) {
    CMLcdPixDefault pix(2, 8);
    EXPECT_EQ(pix.getRealWidth320(), 640);
    EXPECT_EQ(pix.getRealHeight240(), 480);
    EXPECT_EQ(pix.getRealWidth102(), 204);
    EXPECT_EQ(pix.getRealHeight64(), 128);
    EXPECT_EQ(pix.convertFromReal(639), 319);
    EXPECT_EQ(pix.convertFromReal(3), 1);
    EXPECT_EQ(pix.convertToReal(319), 638);
}

TEST(CMLcdPix, PsetSetsTheDotAndItsBlockAndDropsOutsiders) {
    CMLcdPixDefault pix(2, 8);
    pix.pset(319, 239, 1);
    EXPECT_EQ(pix.pget(319, 239), 1);
    for (int ry : {478, 479}) {
        for (int rx : {638, 639}) {
            EXPECT_EQ(pix.pgetReal(rx, ry), 255);
        }
    }
    EXPECT_EQ(pix.pgetReal(637, 478), 0);
    pix.pset(320, 0, 1);
    pix.pset(-1, 0, 1);
    pix.pset(0, 240, 1);
    EXPECT_EQ(pix.pget(-1, 5), 0);
    EXPECT_EQ(pix.pget(320, 0), 0);
    EXPECT_EQ(pix.pgetReal(640, 0), 0);
    EXPECT_EQ(pix.pgetReal(-1, 0), 0);
    int on = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            on += pix.pget(x, y);
        }
    }
    EXPECT_EQ(on, 1);
}

TEST(CMLcdPixDeathTest, PsetRefusesAColourOtherThanZeroOrOne) {
    CMLcdPixDefault pix(1, 8);
    EXPECT_DEATH(pix.pset(1, 1, 2), "color == 0 \\|\\| color == 1");
}

TEST(CMLcdPix, PsetRealThresholdsTheDotAndKeepsTheNeighbours) {
    CMLcdPixDefault pix(2, 8);
    pix.pset(3, 3, 1);
    pix.psetReal(6, 6, 95);
    EXPECT_EQ(pix.pget(3, 3), 0);
    EXPECT_EQ(pix.pgetReal(7, 6), 255);
    EXPECT_EQ(pix.pgetReal(7, 7), 255);
    pix.psetReal(6, 6, 96);
    EXPECT_EQ(pix.pget(3, 3), 1);
    EXPECT_EQ(pix.pgetReal(6, 6), 96);
    pix.psetReal(640, 0, 255);
    pix.psetReal(0, -1, 255);
    EXPECT_EQ(pix.pget(0, 0), 0);
}

// The shown level of the window's top-left pixel after each of n frame updates.
static std::vector<int> shownSequence(CMLcdPix& pix, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
        pix.updatePixel(0, 0, UpdatePart, noRegions);
        out.push_back(*pix.getPixelArray(0, 0));
    }
    return out;
}

TEST(CMLcdPix, AfterImageClimbsAndFallsByEighths) {
    CMLcdPixDefault pix(2, 8);
    pix.pset(0, 0, 1);
    const std::vector<int> up = shownSequence(pix, 40);
    EXPECT_EQ(std::vector<int>(up.begin(), up.begin() + 4), (std::vector<int>{31, 59, 83, 104}));
    EXPECT_EQ(up[29], 247);
    EXPECT_EQ(up[30], 248); // 31 steps; rounding stops short of 255
    EXPECT_EQ(up[39], 248);
    pix.pset(0, 0, 0);
    const std::vector<int> down = shownSequence(pix, 31);
    EXPECT_EQ(down[0], 217);
    EXPECT_EQ(down[29], 1);
    EXPECT_EQ(down[30], 0); // 31 steps: 6 falls to 5, 1 to 0
    // The other pixel of the dot follows the same way; the next dot stays off.
    EXPECT_EQ(pix.getPixelArray(0, 0)[1], 0);
}

TEST(CMLcdPix, AfterImageTimeOneAndNoAfterImageCopyAtOnce) {
    CMLcdPixDefault one(1, 1);
    CMLcdPixDefault_Noai none(1);
    for (CMLcdPix* pix : {static_cast<CMLcdPix*>(&one), static_cast<CMLcdPix*>(&none)}) {
        pix->psetReal(0, 0, 200);
        EXPECT_EQ(shownSequence(*pix, 2), (std::vector<int>{200, 200}));
    }
}

// The configured time is any int: a very long one barely moves the shown levels, as the
// formula says, without overflowing while the table is filled.
TEST(CMLcdPix, AfterImageTimeUpToTheLargestIntMovesByTheFormula) {
    const struct {
        int aiValue;
        std::vector<int> up; // shown levels of a dot switched on
    } cases[] = {{10'000'000, {0, 0}}, {INT_MAX, {0, 0}}, {255, {1, 1}}};
    for (const auto& c : cases) {
        CMLcdPixDefault pix(1, c.aiValue);
        pix.pset(0, 0, 1);
        EXPECT_EQ(shownSequence(pix, 2), c.up) << c.aiValue;
    }
}

TEST(CMLcdPix, StatusDecidesTheGoal) {
    struct Case {
        BlinkReversePixelValue status;
        int drawn;
        int settles;
    } cases[] = {
        {PixelOn, 200, 200}, {PixelOff, 200, 0}, {PixelInvert, 200, 55}, {PixelInvert, 0, 255}};
    for (const Case& c : cases) {
        BlRvTable regions;
        regions.fill(1, 1, 1, 1, 5);
        regions.setValue(5, c.status);
        CMLcdPixDefault_Noai pix(2);
        pix.psetReal(2, 2, c.drawn);
        pix.updatePixel(0, 0, UpdatePart, regions);
        EXPECT_EQ(pix.getPixelArray(0, 0)[2 * 640 + 2], c.settles) << c.status;
    }
}

TEST(CMLcdPix, UpdateRegionsAreWindowRelative) {
    CMLcdPixDefault_Noai pix(2);
    pix.pset(218, 176, 1);
    pix.pset(319, 239, 1);
    pix.updatePixel(218, 176, UpdatePart, noRegions);
    EXPECT_EQ(*pix.getPixelArray(0, 0), 255);
    EXPECT_EQ(*pix.getPixelArray(203, 127), 255);
    EXPECT_EQ(*pix.getPixelArray(204, 128), 0); // outside the part region: untouched
    pix.updatePixel(0, 0, UpdateAll, noRegions);
    EXPECT_EQ(*pix.getPixelArray(436, 352), 255);
    EXPECT_EQ(*pix.getPixelArray(639, 479), 255);
    EXPECT_EQ(*pix.getPixelArray(0, 0), 0);
}

TEST(CMLcdPix, WindowPastTheScreenShowsOffThere) {
    CMLcdPixDefault_Noai pix(2);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            pix.pset(x, y, 1);
        }
    }
    pix.updatePixel(0, 0, UpdatePart, noRegions);
    ASSERT_EQ(*pix.getPixelArray(203, 127), 255);
    // Dots 300..401 x 200..263: the first 20 columns and 40 rows lie on the screen.
    pix.updatePixel(300, 200, UpdatePart, noRegions);
    EXPECT_EQ(*pix.getPixelArray(39, 79), 255);
    EXPECT_EQ(*pix.getPixelArray(40, 79), 0);
    EXPECT_EQ(*pix.getPixelArray(39, 80), 0);
    EXPECT_EQ(*pix.getPixelArray(203, 127), 0);
    // Origins far off in every direction read nothing outside the planes.
    for (auto [x, y] : {std::pair{-32768, -32768}, {32767, 32767}, {-50, 10}, {10, -30}}) {
        pix.updatePixel(x, y, UpdatePart, noRegions);
    }
    EXPECT_EQ(*pix.getPixelArray(0, 59), 0); // last origin (10, -30): real row -1
    EXPECT_EQ(*pix.getPixelArray(0, 60), 255);
    pix.updatePixel(-50, 10, UpdatePart, noRegions);
    EXPECT_EQ(*pix.getPixelArray(99, 0), 0);
    EXPECT_EQ(*pix.getPixelArray(100, 0), 255);
}

TEST(CMLcdPix, TakeoverSameExpansionCopiesLevelsAndClearsShown) {
    CMLcdPixDefault old(2, 8);
    old.psetReal(10, 10, 150);
    old.pset(100, 100, 1);
    old.updatePixel(0, 0, UpdatePart, noRegions);
    CMLcdPixDefault fresh(2, 8);
    fresh.setPreviousPix(&old);
    EXPECT_EQ(fresh.pgetReal(10, 10), 150);
    EXPECT_EQ(fresh.pget(5, 5), 1);
    EXPECT_EQ(fresh.pgetReal(201, 201), 255);
    EXPECT_EQ(fresh.pget(100, 100), 1);
    EXPECT_EQ(*fresh.getPixelArray(10, 10), 0);
    // The dots the device sees do not depend on the host's expansion.
    old.psetReal(14, 14, 255);
    old.psetReal(15, 15, 0);
    old.CMLcdPix::pset(7, 7, 1); // dot on, last pixel of its block at level 0
    CMLcdPixDefault again(2, 8);
    again.setPreviousPix(&old);
    EXPECT_EQ(again.pget(7, 7), 1);
}

TEST(CMLcdPix, TakeoverEnlargingInterpolates) {
    CMLcdPixDefault old(1, 8);
    old.pset(0, 0, 1);
    old.pset(319, 239, 1);
    CMLcdPixDefault fresh(2, 8);
    fresh.setPreviousPix(&old);
    // Source step 0.5: even destinations sit on source pixels, odd ones halfway between.
    EXPECT_EQ(fresh.pgetReal(0, 0), 255);
    EXPECT_EQ(fresh.pgetReal(1, 0), 127);
    EXPECT_EQ(fresh.pgetReal(1, 1), 63);
    EXPECT_EQ(fresh.pgetReal(2, 0), 0);
    // The last column and row blend with 0 beyond the source edge.
    EXPECT_EQ(fresh.pgetReal(638, 478), 255);
    EXPECT_EQ(fresh.pgetReal(639, 478), 127);
    EXPECT_EQ(fresh.pgetReal(639, 479), 63);
    EXPECT_EQ(fresh.pget(0, 0), 1);
    EXPECT_EQ(fresh.pget(319, 239), 1);
}

TEST(CMLcdPix, TakeoverShrinkingAverages) {
    CMLcdPixDefault old(2, 8);
    old.psetReal(0, 0, 200);
    old.psetReal(1, 0, 100);
    old.psetReal(0, 1, 40);
    old.psetReal(1, 1, 60);
    old.pset(5, 5, 1);
    CMLcdPixDefault fresh(1, 8);
    fresh.setPreviousPix(&old);
    EXPECT_EQ(fresh.pgetReal(0, 0), 100);
    EXPECT_EQ(fresh.pget(0, 0), 0); // the old dot, set last by level 60
    EXPECT_EQ(fresh.pgetReal(5, 5), 255);
    EXPECT_EQ(fresh.pgetReal(4, 5), 0);
}

// A display at rest skips its steps; any change of what a step reads wakes it, and the levels
// go on exactly as if every step had run.
TEST(CMLcdPix, AtRestNothingStepsUntilAnInputChanges) {
    struct Case {
        const char* what;
        bool on; // dot (0, 0) on while at rest (shown at 248)
        int x;   // window origin of the step after the change
        void (*change)(CMLcdPixDefault&, BlRvTable&);
        int expected; // shown level of the window's pixel (0, 0) after one step
    } cases[] = {
        {"a dot drawn", false, 0, [](CMLcdPixDefault& p, BlRvTable&) { p.pset(0, 0, 1); }, 31},
        {"a level drawn", false, 0, [](CMLcdPixDefault& p, BlRvTable&) { p.psetReal(0, 0, 255); },
         31},
        {"a region's state", true, 0,
         [](CMLcdPixDefault&, BlRvTable& r) { r.setValue(1, PixelOff); }, 217},
        {"a region placed", true, 0, [](CMLcdPixDefault&, BlRvTable& r) { r.fill(0, 0, 1, 1, 2); },
         217},
        {"the window moved", true, 1, [](CMLcdPixDefault&, BlRvTable&) {}, 217},
    };
    for (const Case& c : cases) {
        BlRvTable regions;
        regions.fill(0, 0, 1, 1, 1); // dot (0, 0) in slot 1, shown as drawn
        regions.setValue(2, PixelOff);
        CMLcdPixDefault pix(1, 8);
        if (c.on) {
            pix.pset(0, 0, 1);
        }
        int steps = 0;
        while (pix.updatePixel(0, 0, UpdatePart, regions)) {
            ASSERT_LT(++steps, 100) << c.what;
        }
        const int rest = *pix.getPixelArray(0, 0);
        EXPECT_FALSE(pix.updatePixel(0, 0, UpdatePart, regions)) << c.what;
        EXPECT_EQ(*pix.getPixelArray(0, 0), rest) << c.what;
        c.change(pix, regions);
        EXPECT_TRUE(pix.updatePixel(c.x, 0, UpdatePart, regions)) << c.what;
        EXPECT_EQ(*pix.getPixelArray(0, 0), c.expected) << c.what;
    }
}

// Filling and inverting a rectangle at once leaves the planes as psetReal pixel by pixel
// would: partial dots take their dot from the last pixel inside, pixels off the plane are
// ignored.
TEST(CMLcdPix, RectangleFillAndInvertMatchPixelByPixel) {
    const struct {
        long x0, y0, x1, y1;
    } rects[] = {{0, 0, 960, 720}, {1, 1, 5, 4},      {-7, -3, 2, 2}, {955, 715, 2000, 9000},
                 {4, 4, 4, 9},     {100, 50, 20, 10}, {3, 0, 959, 1}};
    for (const auto& r : rects) {
        for (const bool invert : {false, true}) {
            CMLcdPixDefault fast(3, 8);
            CMLcdPixDefault slow(3, 8);
            for (int i = 0; i < 960 * 720; i += 7) {
                const int level = (i * 37) % 256;
                fast.psetReal(i % 960, i / 960, level);
                slow.psetReal(i % 960, i / 960, level);
            }
            if (invert) {
                fast.invertReal(r.x0, r.y0, r.x1, r.y1);
                slow.CMLcdPix::invertReal(r.x0, r.y0, r.x1, r.y1);
            } else {
                fast.fillReal(r.x0, r.y0, r.x1, r.y1, 200);
                slow.CMLcdPix::fillReal(r.x0, r.y0, r.x1, r.y1, 200);
            }
            int levels = 0;
            int dots = 0;
            for (int y = 0; y < 720; ++y) {
                for (int x = 0; x < 960; ++x) {
                    levels += fast.pgetReal(x, y) != slow.pgetReal(x, y);
                    dots += fast.pget(x / 3, y / 3) != slow.pget(x / 3, y / 3);
                }
            }
            EXPECT_EQ(levels, 0) << r.x0 << "," << r.y0 << " " << invert;
            EXPECT_EQ(dots, 0) << r.x0 << "," << r.y0 << " " << invert;
        }
    }
}
