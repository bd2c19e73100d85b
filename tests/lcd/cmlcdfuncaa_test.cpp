/*
 * Exercises the anti-aliased drawing class, which paints levels from 0 to 255 on a plane with two
 * real pixels per dot in each direction. Drawing calls take dot coordinates, and the results are
 * read either as exact levels through pgetReal or as on/off dots through getPoint and dumpDots.
 * Text takes two paths, depending on whether the host offers anti-aliased fonts: ink levels at
 * real size, or whole dots from the plain font. FakeLcd records the font requests, so the tests
 * can tell which path was taken.
 */
#include "fakelcd.h"
#include "lcd/cmlcdfuncaa.h"
#include "lcd/lcdblrvmgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class AaDrawing : public ::testing::Test {
protected:
    // Text drawing gets its fonts from the host, so it has to be attached before a test draws any.
    // Being declared first, host is also destroyed after the machine and func that use it.
    AaDrawing() { machine.sdlcd = &host; }

    // Drawn real levels of a w x h area as rows of space-separated decimal numbers.
    std::string levels(int rx0, int ry0, int w, int h) const {
        std::string out;
        char cell[8];
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Four columns hold any level up to 255 with a leading blank, so the expected
                // strings start each row with a space.
                std::snprintf(cell, sizeof cell, "%4d",
                              func.getCMLcdPix()->pgetReal(rx0 + x, ry0 + y));
                out += cell;
            }
            out += '\n';
        }
        return out;
    }

    FakeLcd host;
    FakeMachine machine;
    CMLcdFuncAa func{&machine, 2, true, 8};
};

} // namespace

TEST_F(AaDrawing, RealModeTable) {
    // Mode 1 is a bitwise xor (0xF0 ^ 0x3C = 0xCC) and mode 3 a bitwise and (0x30). Mode 8 stores
    // 255 - level, and mode 12 adds that to the old level with a cap at 255: 10 + 55 = 65, but 100
    // + 225 ends at 255. Modes 5, 9 and -1 keep the old level.
    const struct {
        int mode, old, level, result;
    } cases[] = {{0, 100, 30, 30},   {1, 0xF0, 0x3C, 0xCC}, {2, 100, 30, 230},
                 {4, 200, 30, 255},  {3, 0xF0, 0x3C, 0x30}, {8, 100, 30, 225},
                 {12, 100, 30, 255}, {12, 10, 200, 65},     {5, 100, 30, 100},
                 {9, 100, 30, 100},  {-1, 100, 30, 100}};
    for (const auto& c : cases) {
        func.getCMLcdPix()->psetReal(0, 0, c.old);
        func.setPointReal(0, 0, c.level, c.mode);
        EXPECT_EQ(func.getCMLcdPix()->pgetReal(0, 0), c.result) << "mode " << c.mode;
    }
    // The plane ends at column 639 and row 479, so these three writes fall just outside it. No
    // result is compared; the calls only have to return.
    func.setPointReal(640, 0, 255, 0);
    func.setPointReal(-1, 0, 255, 0);
    func.setPointReal(0, 480, 255, 0);
}

TEST_F(AaDrawing, LevelsDecideTheDot) {
    func.setPointReal(4, 4, 96, 0);
    EXPECT_EQ(func.getPoint(2, 2), 1);
    // Real pixels 4 and 5 belong to the same dot. Pixel (4, 4) still holds 96 here, yet the dot
    // turns off, so it follows the latest write to it rather than its strongest pixel. The limit
    // lies between 95 and 96.
    func.setPointReal(5, 5, 95, 0);
    EXPECT_EQ(func.getPoint(2, 2), 0);
}

TEST_F(AaDrawing, HorizontalLineIsOneDotThick) {
    // The ends are scaled to real columns 0 and 8, which makes nine columns, not ten: the right
    // half of dot 4 stays blank.
    func.drawLine(0, 0, 4, 0, static_cast<unsigned char>(0xFF), 0);
    EXPECT_EQ(levels(0, 0, 10, 3), " 255 255 255 255 255 255 255 255 255   0\n"
                                   " 255 255 255 255 255 255 255 255 255   0\n"
                                   "   0   0   0   0   0   0   0   0   0   0\n");
    // Pattern 0x0F: four real pixels on, four off: two dots on, two off.
    func.drawLine(0, 10, 7, 10, static_cast<unsigned char>(0x0F), 0);
    EXPECT_EQ(dumpDots(func, 0, 10, 9, 1), "##..##...\n");
}

// The real-resolution fill over the whole 16-bit range: every real pixel of the plane takes
// the pattern bit of its distance from the first corner, without walking the off-plane rows.
TEST_F(AaDrawing, FillOverTheWholeCoordinateRangeKeepsThePatternPhase) {
    const struct { int x1, x2; } cases[] = {{-32768, 32767}, {32767, -32768}};
    for (const auto& c : cases) {
        func.fillRect(c.x1, 32767, c.x2, -32768, 0x0000FFFFUL, 0);
        const long start = 2L * c.x1;
        int wrong = 0;
        for (int ry = 0; ry < func.getCMLcdPix()->getRealHeight240(); ++ry) {
            for (int rx = 0; rx < func.getCMLcdPix()->getRealWidth320(); ++rx) {
                // For x1 = 32767 the start is 65534, and 65534 % 32 = 30, so column 0 is off and
                // the first lit column is 15. For x1 = -32768 the start is a multiple of 32, and
                // columns 0 to 15 are lit.
                const int expected = std::labs(rx - start) % 32 < 16 ? 255 : 0;
                wrong += func.getCMLcdPix()->pgetReal(rx, ry) != expected;
            }
        }
        EXPECT_EQ(wrong, 0) << "from x = " << c.x1;
    }
}

TEST_F(AaDrawing, SlantedLineSplitsTheLevel) {
    // In real pixels the line falls 2 rows over 8 columns, so each column moves about 64 levels, a
    // quarter of 255, from the upper edge to the lower one.
    func.drawLine(0, 0, 4, 1, static_cast<unsigned char>(0xFF), 0);
    EXPECT_EQ(levels(0, 0, 10, 5), " 127  63   0   0   0   0   0   0   0   0\n"
                                   " 255 255 255 191 127  63   0   0   0   0\n"
                                   " 128 192 255 255 255 255 255 191 127   0\n"
                                   "   0   0   0  64 128 192 255 255 255   0\n"
                                   "   0   0   0   0   0   0   0  64 128   0\n");
    // Every column holds two partial pixels adding up to 255 around one full pixel.
    for (int x = 0; x <= 8; ++x) {
        int sum = 0;
        for (int y = 0; y < 5; ++y) {
            sum += func.getCMLcdPix()->pgetReal(x, y);
        }
        // 510 is twice 255, the weight of a line two real pixels thick; column 1 holds 63 + 255 +
        // 192.
        EXPECT_EQ(sum, 510) << x;
    }
}

TEST_F(AaDrawing, SteepLineAndPoint) {
    func.drawLine(10, 10, 11, 14, static_cast<unsigned char>(0xFF), 0);
    int full = 0;
    for (int y = 20; y <= 28; ++y) {
        int sum = 0;
        // The line runs from real column 20 to 22, and the scan is wider so that no partial pixel
        // beside it is missed.
        for (int x = 18; x < 26; ++x) {
            sum += func.getCMLcdPix()->pgetReal(x, y);
            full += func.getCMLcdPix()->pgetReal(x, y) == 255;
        }
        EXPECT_EQ(sum, 510) << y;
    }
    // Nine real rows are scanned, so this asks for an average of at least one full pixel per row.
    EXPECT_GE(full, 9);
    // A single point paints e pixels of one real row.
    func.drawLine(50, 50, 50, 50, static_cast<unsigned char>(0xFF), 0);
    EXPECT_EQ(levels(100, 100, 3, 2), " 255 255   0\n   0   0   0\n");
}

TEST_F(AaDrawing, ReverseClearAndEllipse) {
    func.getCMLcdPix()->psetReal(2, 2, 10);
    // Each of the dot's four real pixels becomes 255 minus its level, so the 10 set above turns
    // into 245 instead of being treated as simply on or off.
    func.reverseRect(1, 1, 1, 1);
    EXPECT_EQ(levels(1, 1, 4, 4),
              "   0   0   0   0\n   0 245 255   0\n   0 255 255   0\n   0   0   0   0\n");
    func.clearRect(1, 1, 1, 1);
    EXPECT_EQ(levels(2, 2, 2, 2), "   0   0\n   0   0\n");
    // The outline is one real pixel thin: radius 3 dots = 6 real pixels.
    func.drawEllipse(20, 20, 3, 3, 0);
    EXPECT_EQ(func.getCMLcdPix()->pgetReal(46, 40), 255);
    EXPECT_EQ(func.getCMLcdPix()->pgetReal(45, 40), 0);
    EXPECT_EQ(func.getCMLcdPix()->pgetReal(40, 34), 255);
    EXPECT_EQ(func.getCMLcdPix()->pgetReal(40, 40), 0);
}

TEST_F(AaDrawing, GoldenLinesRectsAndEllipse) {
    func.drawLine(0, 0, 50, 20, static_cast<unsigned char>(0xFF), 0);
    func.drawRect(55, 5, 95, 25, static_cast<unsigned char>(0xFF), 0);
    func.fillRect(5, 40, 30, 55, 0xF0F0F0F0UL, 0);
    func.drawEllipse(70, 45, 20, 12, 1);
    // The reference holds dots, so this pins the shapes after the on/off decision; a change in
    // levels that flips no dot goes unnoticed.
    EXPECT_EQ(goldenCheck("aa_primitives", dumpDots(func)), "");
}

TEST_F(AaDrawing, TextUsesTheAntiAliasedFontAtRealSize) {
    host.aaFonts = true;
    // Leaves an old level under the glyph for the opaque mode to replace.
    func.getCMLcdPix()->psetReal(0, 0, 255);
    func.drawString(0, 0, 3, 2, "A", 0, 0, 0);
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_TRUE(host.requests[0].antiAliased);
    // The cell of 3 by 2 dots is requested in real pixels, 6 by 4, so the glyph is drawn at full
    // resolution and not enlarged afterwards.
    EXPECT_EQ(host.requests[0].cellWidth, 6);
    EXPECT_EQ(host.requests[0].cellHeight, 4);
    // 'A' = bits 0 and 6: row 0 ink, rows 1..3 blank, last column of the cell 64.
    EXPECT_EQ(levels(0, 0, 7, 4), " 255 255 255 255 255  64   0\n"
                                  "   0   0   0   0   0  64   0\n"
                                  "   0   0   0   0   0  64   0\n"
                                  "   0   0   0   0   0  64   0\n");
    // Mode 2 (inverted, opaque) and mode 1 (ink added).
    func.drawString(0, 4, 3, 2, "A", 0, 0, 2);
    EXPECT_EQ(levels(0, 8, 6, 2), "   0   0   0   0   0 191\n 255 255 255 255 255 191\n");
    // Drawn over the cell that mode 2 just filled, so this expectation depends on the order of the
    // two calls.
    func.drawString(0, 4, 3, 2, "A", 0, 0, 1);
    EXPECT_EQ(levels(0, 8, 6, 1), " 255 255 255 255 255 255\n");
    // There is no text mode 4, so nothing is painted.
    func.drawString(0, 20, 3, 2, "A", 0, 0, 4);
    EXPECT_EQ(levels(0, 40, 6, 1), "   0   0   0   0   0   0\n");
}

TEST_F(AaDrawing, TextFallsBackToDotsWithoutAntiAliasedFonts) {
    func.drawString(0, 0, 6, 8, "A", 0, 0, 0);
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_FALSE(host.requests[0].antiAliased);
    // The fallback asks for the cell in dots, 6 and not 12, because each font dot is then painted
    // as a whole dot.
    EXPECT_EQ(host.requests[0].cellWidth, 6);
    EXPECT_EQ(dumpDots(func, 0, 0, 7, 2), "#####..\n.......\n");
    host.aaFonts = true;
    // The host now claims anti-aliased fonts but cannot supply a font, so drawing has to cope with
    // getting none.
    host.noFonts = true;
    func.drawString(0, 10, 6, 8, "A", 0, 0, 2);
    EXPECT_EQ(func.getPoint(0, 10), 0);
}

// A host that leaves anti-aliased fonts to the base class, and one whose fonts render nothing.
namespace {

// Overrides only what this test needs and leaves hasFontAa() and createSDLcdFontAa() to SDLcd,
// whose answers are the subject of the test.
class PlainHost : public SDLcd {
public:
    PlainHost() : SDLcd(nullptr) {}
    void updateWindow() override {}
    std::unique_ptr<SDLcdFont> createSDLcdFont(int cw, int ch, int, int spacing, bool) override {
        if (emptyRows) {
            return std::make_unique<EmptyFont>();
        }
        return std::make_unique<FakeFont>(cw, ch, spacing, false);
    }
    // Chooses the kind of font at each creation, so a test can switch it between two draws on the
    // same host.
    bool emptyRows = false;

private:
    // Reports a width of 6 but returns no rows, so the caller must check the pointer and not rely
    // on the width. Nothing is allocated, which is why freeBuffer() has nothing to do.
    struct EmptyFont : SDLcdFont {
        unsigned char** drawString(const char*, int* width) override {
            *width = 6;
            return nullptr;
        }
        void freeBuffer(unsigned char**) override {}
    };
};

} // namespace

TEST(AaHost, BaseClassOffersNoAntiAliasedFontsSoTextFallsBackToDots) {
    PlainHost host;
    EXPECT_FALSE(host.hasFontAa());
    EXPECT_EQ(host.createSDLcdFontAa(6, 12, 0, 0, false), nullptr);
    FakeMachine machine;
    machine.sdlcd = &host;
    CMLcdFuncAa func(&machine, 2, true, 8);
    func.drawString(0, 0, 6, 8, "A", 0, 0, 0);
    EXPECT_EQ(dumpDots(func, 0, 0, 7, 1), "#####..\n");
    EXPECT_EQ(func.getCMLcdPix()->pgetReal(1, 1), 255); // whole dots
    // This takes effect only if the next drawString() asks the host for a font again. Inverted
    // mode would light the blank parts of the cell, so finding no lit dot shows that drawing
    // stopped at the null rows.
    host.emptyRows = true;
    func.drawString(0, 10, 6, 8, "A", 0, 0, 2);
    EXPECT_EQ(dumpDots(func, 0, 10, 7, 8).find('#'), std::string::npos);
}
