#include "fakelcd.h"
#include "lcd/cmlcdfuncdefault.h"
#include "lcd/lcdblrvmgr.h"

#include <gtest/gtest.h>

#include <array>

namespace {

class DotDrawing : public ::testing::Test {
protected:
    DotDrawing() { machine.sdlcd = &host; }

    std::string row(int y, int x0, int n) const { return dumpDots(func, x0, y, n, 1); }

    FakeLcd host;
    FakeMachine machine;
    CMLcdFuncDefault func{&machine, 2, true, 8};
};

} // namespace

TEST_F(DotDrawing, SetPointModeTable) {
    // Result for (old, new) = (0,0), (0,1), (1,0), (1,1); '-' = untouched.
    const struct {
        int mode;
        const char* result;
    } cases[] = {{0, "0101"},  {1, "0110"}, {2, "0111"}, {3, "0001"},  {4, "0111"}, {8, "1010"},
                 {12, "1011"}, {5, "0011"}, {9, "0011"}, {13, "0011"}, {-1, "0011"}};
    for (const auto& c : cases) {
        std::string got;
        for (int old = 0; old < 2; ++old) {
            for (int d = 0; d < 2; ++d) {
                func.getCMLcdPix()->pset(0, 0, old);
                func.setPoint(0, 0, d, c.mode);
                got += static_cast<char>('0' + func.getPoint(0, 0));
            }
        }
        EXPECT_EQ(got, c.result) << "mode " << c.mode;
    }
}

TEST_F(DotDrawing, LinePatternsAndEndpoints) {
    func.drawLine(0, 0, 7, 0, static_cast<unsigned char>(0xAA), 0);
    EXPECT_EQ(row(0, 0, 9), ".#.#.#.#.\n");
    func.drawLine(5, 5, 5, 5, static_cast<unsigned char>(0xFF), 0);
    EXPECT_EQ(row(5, 4, 3), ".#.\n");
    // A 32-bit pattern: bit i for the i-th dot, repeating after 32.
    func.drawLine(0, 2, 39, 2, 0x80000003UL, 0);
    EXPECT_EQ(row(2, 0, 40), "##.............................###......\n");
    // A zero bit draws d = 0 with the line's mode: clears in replace, keeps in or.
    func.fillRect(0, 10, 9, 12, 0xFFFFFFFFUL, 0);
    func.drawLine(0, 10, 9, 10, static_cast<unsigned char>(0x00), 0);
    func.drawLine(0, 11, 9, 11, static_cast<unsigned char>(0x00), 2);
    EXPECT_EQ(row(10, 0, 10), "..........\n");
    EXPECT_EQ(row(11, 0, 10), "##########\n");
}

TEST_F(DotDrawing, FillRectLeavesTheLastRow) {
    func.fillRect(0, 0, 9, 3, 0xFFFFFFFFUL, 0);
    EXPECT_EQ(dumpDots(func, 0, 0, 11, 4), "##########.\n##########.\n##########.\n...........\n");
    func.fillRect(20, 5, 25, 5, 0xFFFFFFFFUL, 0);
    EXPECT_EQ(row(5, 20, 6), "......\n");
}

// A fill over the whole 16-bit coordinate range (what a device program passes with garbage
// coordinates) covers the screen with the pattern in its place along each row, and returns at
// once instead of walking four billion dots.
TEST_F(DotDrawing, FillOverTheWholeCoordinateRangeKeepsThePatternPhase) {
    const struct {
        int x1, x2;
        bool (*on)(int x); // bit i of 0x0000FFFF, i counted from x1
    } cases[] = {{-32768, 32767, [](int x) { return (x + 32768) % 32 < 16; }},
                 {32767, -32768, [](int x) { return (32767 - x) % 32 < 16; }}};
    for (const auto& c : cases) {
        func.fillRect(c.x1, -32768, c.x2, 32767, 0x0000FFFFUL, 0);
        int wrong = 0;
        for (int y = 0; y < CMLcdPix::screenHeight; ++y) {
            for (int x = 0; x < CMLcdPix::screenWidth; ++x) {
                wrong += func.getPoint(x, y) != (c.on(x) ? 1 : 0);
            }
        }
        EXPECT_EQ(wrong, 0) << "from x = " << c.x1;
    }
}

TEST_F(DotDrawing, RectInXorLeavesTheCornersOff) {
    func.drawRect(1, 1, 5, 4, static_cast<unsigned char>(0xFF), 1);
    EXPECT_EQ(dumpDots(func, 0, 0, 7, 6), ".......\n"
                                          "..###..\n"
                                          ".#...#.\n"
                                          ".#...#.\n"
                                          "..###..\n"
                                          ".......\n");
}

TEST_F(DotDrawing, ReverseAndClearIncludeTheEdgesAndClip) {
    func.reverseRect(3, 2, 1, 1);
    EXPECT_EQ(dumpDots(func, 0, 0, 5, 4), ".....\n.###.\n.###.\n.....\n");
    func.clearRect(2, 1, 2, 2);
    EXPECT_EQ(dumpDots(func, 0, 0, 5, 4), ".....\n.#.#.\n.#.#.\n.....\n");
    func.reverseRect(-5, -5, 400, 300);
    EXPECT_EQ(func.getPoint(319, 239), 1);
    EXPECT_EQ(func.getPoint(1, 1), 0);
}

TEST_F(DotDrawing, GoldenPrimitives) {
    // Lines in every octant with patterns, rectangles, fills and ellipses in xor.
    func.drawLine(0, 0, 40, 10, static_cast<unsigned char>(0xFF), 0);
    func.drawLine(0, 63, 20, 20, static_cast<unsigned char>(0xF0), 0);
    func.drawLine(101, 0, 60, 30, static_cast<unsigned char>(0xCC), 0);
    func.drawLine(101, 63, 95, 30, 0xFFFF00FFUL, 0);
    func.drawRect(45, 5, 58, 15, static_cast<unsigned char>(0xFF), 0);
    func.drawRect(62, 40, 50, 34, static_cast<unsigned char>(0xAA), 0);
    func.fillRect(30, 40, 44, 50, 0x33333333UL, 0);
    func.fillRect(33, 43, 41, 47, 0xFFFFFFFFUL, 1);
    func.drawEllipse(75, 50, 12, 6, 1);
    func.drawEllipse(80, 50, 5, 10, 1);
    func.drawEllipse(20, 52, 0, 0, 0);
    EXPECT_EQ(goldenCheck("dot_primitives", dumpDots(func)), "");
}

TEST_F(DotDrawing, EllipseFollowsTheScaledMidpointWalk) {
    // With equal radii the walk keeps p at r until it ends: a small circle comes out square.
    func.drawEllipse(10, 10, 3, 3, 0);
    EXPECT_EQ(dumpDots(func, 6, 6, 9, 9), ".........\n"
                                          ".#######.\n"
                                          ".#.....#.\n"
                                          ".#.....#.\n"
                                          ".#.....#.\n"
                                          ".#.....#.\n"
                                          ".#.....#.\n"
                                          ".#######.\n"
                                          ".........\n");
    func.drawEllipse(30, 10, 6, 2, 0);
    EXPECT_EQ(dumpDots(func, 23, 7, 15, 7), "...............\n"
                                            "....#######....\n"
                                            ".###.......###.\n"
                                            ".#...........#.\n"
                                            ".###.......###.\n"
                                            "....#######....\n"
                                            "...............\n");
    // Negative radii draw nothing; a zero divisor scales to the centre (no division by zero).
    func.drawEllipse(50, 50, -1, -4, 0);
    func.drawEllipse(50, 50, -4, -1, 0);
    EXPECT_EQ(dumpDots(func, 40, 40, 30, 20).find('#'), std::string::npos);
    func.drawEllipse(50, 50, 0, 0, 0);
    func.drawEllipse(60, 50, 0, -4, 0);
    EXPECT_EQ(dumpDots(func, 49, 50, 13, 1), ".#.........#.\n");
}

TEST_F(DotDrawing, MmpPutGetRoundTrip) {
    // A 10 x 11 image: band 0 then band 1 (rows 8..10).
    std::array<unsigned char, 4 + 20> image{10, 0, 11, 0};
    for (int c = 0; c < 10; ++c) {
        image[4 + c] = static_cast<unsigned char>(1 << (c % 8) | 0x81);
        image[14 + c] = static_cast<unsigned char>(c & 1 ? 0x05 : 0xFA); // bits past row 10 ignored
    }
    func.putMMPData(20, 30, image.data(), image.size(), 0);
    EXPECT_EQ(goldenCheck("mmp_put", dumpDots(func)), "");
    std::array<unsigned char, 24> back{};
    back.fill(0xEE);
    func.getMMPData(20, 30, 29, 40, back.data(), back.size());
    std::array<unsigned char, 24> expected = image;
    for (int c = 0; c < 10; ++c) {
        expected[14 + c] &= 0x07;
    }
    EXPECT_EQ(back, expected);
}

TEST_F(DotDrawing, GetMmpAnchorsAtTheFirstCorner) {
    func.getCMLcdPix()->pset(10, 18, 1);
    func.getCMLcdPix()->pset(12, 20, 1);
    std::array<unsigned char, 12> buffer;
    buffer.fill(0xEE);
    func.getMMPData(10, 10, 12, 20, buffer.data(), buffer.size());
    EXPECT_EQ(buffer,
              (std::array<unsigned char, 12>{3, 0, 11, 0, 0, 0, 0, 0x01, 0, 0x04, 0xEE, 0xEE}));
    // Corners in the other order: the image still grows right and down from (x1, y1).
    func.getMMPData(12, 20, 10, 10, buffer.data(), 10);
    EXPECT_EQ(buffer[4], 0x01);
    EXPECT_EQ(buffer[5], 0);
    // Off-screen dots read 0; a short buffer is not written past its end.
    std::array<unsigned char, 6> small;
    small.fill(0xEE);
    func.getMMPData(318, 0, 321, 0, small.data(), 5);
    EXPECT_EQ(small, (std::array<unsigned char, 6>{4, 0, 1, 0, 0, 0xEE}));
}

TEST_F(DotDrawing, PutMmpEdgeCases) {
    const unsigned char empty[] = {5, 0, 0, 0, 0xFF, 0xFF};
    func.putMMPData(0, 0, empty, sizeof empty, 0);
    const unsigned char negative[] = {0xFF, 0xFF, 8, 0, 0xFF};
    func.putMMPData(0, 0, negative, sizeof negative, 0);
    EXPECT_EQ(dumpDots(func, 0, 0, 8, 8).find('#'), std::string::npos);
    // Bytes past the buffer read as 0: in replace mode they clear.
    func.fillRect(0, 10, 4, 12, 0xFFFFFFFFUL, 0);
    const unsigned char cut[] = {4, 0, 2, 0, 0x03, 0x03};
    func.putMMPData(0, 10, cut, sizeof cut, 0);
    EXPECT_EQ(dumpDots(func, 0, 10, 5, 2), "##..#\n##..#\n");
    // Only the visible part of a huge image is walked; placed off the top-left it clips.
    const unsigned char huge[] = {0xFF, 0x7F, 0xFF, 0x7F};
    func.putMMPData(-100, -100, huge, sizeof huge, 0);
    func.putMMPDataWithoutWH(318, 238, 4, 4, cut + 4, 2, 2);
    EXPECT_EQ(func.getPoint(318, 238), 1);
    EXPECT_EQ(func.getPoint(319, 239), 1);
}

TEST_F(DotDrawing, TextModesWithTheHostFont) {
    // Fake glyph of 'A' (0x41): ink on rows 0 and 6 of a cell, last column blank.
    func.fillRect(0, 20, 101, 40, 0xFFFFFFFFUL, 0);
    func.drawString(2, 2, 6, 8, "AB", 0, 0, 0);
    func.drawString(2, 12, 6, 8, "AB", 0, 1, 1);
    func.drawString(2, 22, 6, 8, "AB", 0, 0, 2);
    func.drawString(2, 32, 6, 8, "AB", 0, 2, 3);
    func.drawString(2, 42, 6, 8, "AB", 0, 0, 4); // no such text mode: nothing
    func.drawString(40, 2, 6, 12,
                    "\x88\x9f"
                    "a",
                    1, 0, 0);
    EXPECT_EQ(goldenCheck("dot_text", dumpDots(func)), "");
    ASSERT_EQ(host.requests.size(), 5u);
    EXPECT_EQ(host.requests[1].spacing, 1);
    EXPECT_EQ(host.requests[4].fontFlag, 1);
    EXPECT_FALSE(host.requests[0].charsetFlag);
    EXPECT_FALSE(host.requests[0].antiAliased);
}

TEST_F(DotDrawing, TextWithoutFontOrHostDrawsNothing) {
    host.noFonts = true;
    func.drawString(0, 0, 6, 12, "AB", 0, 0, 2);
    machine.sdlcd = nullptr;
    func.drawString(0, 0, 6, 12, "AB", 0, 0, 2);
    EXPECT_EQ(dumpDots(func, 0, 0, 20, 12).find('#'), std::string::npos);
}
