// The device side drawing text with the real host fonts: the internal font, dot text and
// anti-aliased text must show the same glyphs the font renders.
#include "host/common/fontfiles.h"
#include "host/common/ftfontset.h"
#include "host/common/ftlcdfont.h"
#include "host/common/hostlcd.h"
#include "lcd/cmlcd.h"
#include "lcd/cmlcdfuncaa.h"
#include "lcd/cmlcdfuncdefault.h"
#include "lcd/internalfont.h"
#include "lcd/lcdmachine.h"
#include "main/devicestate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fonts are located and loaded on the first call and then shared, so callers get one set that
// lives until the program ends.
const FtFontSet& hostFonts() {
    static const FtFontSet fonts(FontFiles::locate());
    return fonts;
}

// Passes no CMLcd to HostLcd and draws no window, so the tests read what was drawn from memory
// rather than from a screen.
class TestLcd : public HostLcd {
public:
    explicit TestLcd(int expansion) : HostLcd(nullptr, hostFonts()), expansion(expansion) {}
    void updateWindow() override {}

protected:
    // Must agree with the canvas argument given to fontRows for the same text: 320 at expansion 1,
    // 640 at expansion 2.
    int getRealWidth320() const override { return 320 * expansion; }

private:
    int expansion;
};

// Has no CMLcd and takes addresses and options from a DeviceState of its own. The getters are
// const but hand out modifiable objects, hence the const_cast and the mutable device.
class TestMachine : public LcdMachine {
public:
    explicit TestMachine(int expansion) : lcd(expansion) {}
    SDLcd* getSDLcd() const override { return const_cast<TestLcd*>(&lcd); }
    CMLcd* getCMLcd() const override { return nullptr; }
    TavAddress* getSystemAddress() const override { return device.getSystemAddress(); }
    const Option& getOption() const override { return device.getOption(); }

private:
    TestLcd lcd;
    mutable DeviceState device;
};

// The font's rows for text, copied: cellHeight rows of width bytes.
std::vector<std::vector<unsigned char>> fontRows(const char* text, int cellWidth, int cellHeight,
                                                 bool antiAliased, int canvas) {
    FtLcdFont font(hostFonts(), cellWidth, cellHeight, 0, antiAliased, canvas);
    int width = 0;
    unsigned char** rows = font.drawString(text, &width);
    std::vector<std::vector<unsigned char>> copy;
    // A null result gives an empty copy, so callers that index rows[0] rely on the text having
    // been drawn.
    for (int y = 0; rows != nullptr && y < cellHeight; ++y) {
        // The bytes are copied here because the font's rows are released before the function
        // returns.
        copy.emplace_back(rows[y], rows[y] + width);
    }
    font.freeBuffer(rows);
    return copy;
}

// Two-level rows in the glyph layout of the internal font: bands of 8 rows, column bytes.
std::vector<unsigned char> packGlyph(const std::vector<std::vector<unsigned char>>& rows) {
    const int width = static_cast<int>(rows[0].size());
    std::vector<unsigned char> bytes;
    // Two bands hold the 12 rows: band 0 takes rows 0 to 7, band 1 rows 8 to 11 in bits 0 to 3,
    // and its upper four bits stay 0. A glyph 6 wide thus packs into 12 bytes, one 12 wide into
    // 24.
    for (int band = 0; band < 2; ++band) {
        for (int x = 0; x < width; ++x) {
            unsigned char byte = 0;
            for (int bit = 0; bit < 8 && 8 * band + bit < 12; ++bit) {
                // Level 0 is ink in the font's rows but a set bit in the glyph, so the sense is
                // turned round here.
                if (rows[8 * band + bit][x] == 0) {
                    byte |= static_cast<unsigned char>(1 << bit);
                }
            }
            bytes.push_back(byte);
        }
    }
    return bytes;
}

} // namespace

TEST(HostText, InternalFontGlyphsAreTheDotText) {
    TestMachine machine(2);
    InternalFont internalFont(&machine);
    // Single-byte glyphs take 12 bytes each from code 0x20, so "A" is at 0x200000 + 12 * 33 =
    // 0x20018C. Double-byte glyphs take 24 bytes, 189 to a lead byte from 0x81. For 8A BF that is
    // index 9 * 189 + 127 = 1828, at 0x20B460.
    const struct {
        const char* text;
        unsigned long address;
        int size;
    } cases[] = {
        {"A", 0x200000 + 12 * (0x41 - 0x20), 12},
        {"\xb1", 0x200000 + 12 * (0xB1 - 0x20), 12},                             // ｱ
        {"\x8a\xbf", 0x200900 + 24 * ((0x8A - 0x81) * 189 + (0xBF - 0x40)), 24}, // 漢
    };
    for (const auto& c : cases) {
        // The machine is at expansion 2, yet the expected glyph comes from a plain 6 x 12 cell:
        // the internal font does not grow with the screen.
        const auto expected = packGlyph(fontRows(c.text, 6, 12, false, 320));
        ASSERT_EQ(static_cast<int>(expected.size()), c.size);
        std::vector<unsigned char> read;
        for (int i = 0; i < c.size; ++i) {
            unsigned char byte = 0;
            ASSERT_TRUE(internalFont.read8(c.address + i, &byte));
            read.push_back(byte);
        }
        EXPECT_EQ(read, expected) << c.text;
        // Counts bytes with ink, not dots. Without it two blank glyphs would compare equal and
        // pass.
        int ink = 0;
        for (unsigned char byte : read) {
            ink += byte != 0;
        }
        EXPECT_GT(ink, 3) << c.text;
    }
}

TEST(HostText, DotTextOnTheVirtualScreenIsTheFontsRows) {
    TestMachine machine(1);
    CMLcdFuncDefault func(&machine, 1, false, 8);
    func.drawStringSub(10, 20, 6, 12, "A\x8a\xbf", 0, 0, 0, false);
    const auto rows = fontRows("A\x8a\xbf", 6, 12, false, 320);
    // "A" is one cell of 6 columns and the kanji takes two, 6 + 12 = 18.
    ASSERT_EQ(rows[0].size(), 18u);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 18; ++x) {
            EXPECT_EQ(func.getPoint(10 + x, 20 + y), rows[y][x] == 0 ? 1 : 0) << x << ", " << y;
        }
    }
}

TEST(HostText, AntiAliasedTextOnTheRealPlaneIsTheFontsLevels) {
    TestMachine machine(2);
    CMLcdFuncAa func(&machine, 2, false, 8);
    func.drawStringSub(3, 4, 6, 12, "A", 0, 0, 0, false);
    // Expansion 2 turns the 6 x 12 cell into 12 x 24 real pixels on a canvas 640 wide, and the
    // virtual position (3, 4) into the real (6, 8).
    const auto rows = fontRows("A", 12, 24, true, 640);
    ASSERT_EQ(rows.size(), 24u);
    int grey = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(func.getCMLcdPix()->pgetReal(6 + x, 8 + y), rows[y][x]) << x << ", " << y;
            // Levels strictly between 0 and 255 occur only when edges are smoothed, so the count
            // shows that the comparison was not made on two-level text.
            grey += rows[y][x] > 0 && rows[y][x] < 255;
        }
    }
    EXPECT_GT(grey, 0);
}

TEST(HostText, AntiAliasedTextStopsAtTheVirtualScreenOfTheCurrentExpansion) {
    class WindowLcd : public HostLcd {
    public:
        using HostLcd::HostLcd;
        void updateWindow() override {}
    };
    // Expansion 2 is neither of the two tried below, so a width fixed by the machine's own screen,
    // 640, would match neither 320 nor 960.
    TestMachine machine(2);
    CMLcd lcd(&machine);
    WindowLcd window(&lcd, hostFonts());
    // Too long for both screens: 80 cells are 480 pixels at expansion 1 and 1440 at expansion 3.
    const std::string text(80, 'A');
    for (int expansion : {1, 3}) {
        lcd.setExpansion(expansion);
        auto font = window.createSDLcdFontAa(6 * expansion, 12 * expansion, 0, 0, false);
        ASSERT_NE(font, nullptr);
        int width = 0;
        unsigned char** rows = font->drawString(text.c_str(), &width);
        // The cut falls inside a cell: 53 cells of 6 make 318, and the 54th keeps 2 columns.
        EXPECT_EQ(width, 320 * expansion);
        font->freeBuffer(rows);
    }
}
