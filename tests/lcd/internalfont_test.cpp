#include "lcd/cmlcdfuncdefault.h"
#include "lcd/fakelcd.h"
#include "lcd/internalfont.h"
#include "lcd/lcdblrvmgr.h"
#include "memory/memorycpu.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Font : public ::testing::Test {
protected:
    Font() { machine.sdlcd = &host; }

    int renders() const { return static_cast<int>(host.requests.size()); }
    unsigned byteAt(unsigned long address) {
        unsigned char value = 0xEE;
        EXPECT_TRUE(font.read8(address, &value));
        return value;
    }

    // The dot text of a character drawn through the drawing functions with the same host
    // font, packed as glyph bytes.
    std::string drawnGlyph(const char* text, int columns) {
        CMLcdFuncDefault func(&machine, 1, false, 8);
        func.drawString(0, 0, 6, 12, text, 0, 0, 0);
        std::string out;
        for (int band = 0; band < 2; ++band) {
            for (int x = 0; x < columns; ++x) {
                int v = 0;
                for (int b = 0; b < 8 && 8 * band + b < 12; ++b) {
                    v |= func.getPoint(x, 8 * band + b) << b;
                }
                out += static_cast<char>(v);
            }
        }
        return out;
    }

    FakeLcd host;
    FakeMachine machine;
    InternalFont font{&machine};
};

} // namespace

TEST_F(Font, SingleByteGlyphMatchesTheDotText) {
    const unsigned long base = 0x200000 + 12 * (0x41 - 0x20);
    ASSERT_EQ(base, 0x20018Cu);
    std::string bytes;
    for (int i = 0; i < 12; ++i) {
        bytes += static_cast<char>(byteAt(base + i));
    }
    EXPECT_EQ(bytes, drawnGlyph("A", 6));
    // Fake 'A': rows 0 and 6 in band 0 (0x41), row 8 in band 1 (bit 0); last column blank.
    EXPECT_EQ(byteAt(base), 0x41u);
    EXPECT_EQ(byteAt(base + 6), 0x01u);
    EXPECT_EQ(byteAt(0x200197), 0u);
    EXPECT_EQ(host.requests[0].cellWidth, 6);
    EXPECT_EQ(host.requests[0].cellHeight, 12);
    EXPECT_EQ(host.requests[0].spacing, 0);
    EXPECT_FALSE(host.requests[0].charsetFlag);
}

TEST_F(Font, BottomBandKeepsOnlyFourRows) {
    // 0xFF: ink on every row; the bottom band's bytes hold rows 8..11 only.
    const unsigned long base = 0x200000 + 12 * (0xDF - 0x20);
    EXPECT_EQ(byteAt(base + 11), 0x00u); // blank last column
    EXPECT_EQ(byteAt(base + 6), 0x0Fu & 0xDFu);
}

TEST_F(Font, TwoByteGlyphsAreNumberedOverLeadAndTrailBytes) {
    const struct {
        unsigned long address;
        const char* text;
    } cases[] = {{0x200900, "\x81\x40"},
                 {0x200900 + 24 * 189, "\x82\x40"},
                 {0x200900 + 24 * 63, "\x81\x7F"},
                 {0x200900 + 24 * 8777, "\xaf\x93"}};
    for (const auto& c : cases) {
        std::string bytes;
        for (int i = 0; i < 24; ++i) {
            bytes += static_cast<char>(byteAt(c.address + i));
        }
        EXPECT_EQ(bytes, drawnGlyph(c.text, 12)) << std::hex << c.address;
    }
    // The partial glyph at the end of the area reads without leaving the buffer.
    unsigned long value = 0;
    EXPECT_TRUE(font.read24(0x233FFE, &value));
    EXPECT_FALSE(font.read8(0x234000, reinterpret_cast<unsigned char*>(&value)));
}

TEST_F(Font, OneGlyphIsCached) {
    byteAt(0x20018C);
    byteAt(0x200190);
    EXPECT_EQ(renders(), 1);
    byteAt(0x200198); // 'B'
    EXPECT_EQ(renders(), 2);
    byteAt(0x20018C);
    EXPECT_EQ(renders(), 3);
    EXPECT_EQ(font.getGlyphAddress(), 0x20018Cu);
}

TEST_F(Font, MultiByteReadsStopAtTheGlyph) {
    const unsigned long base = 0x200000 + 12 * (0x41 - 0x20);
    unsigned short half = 0;
    ASSERT_TRUE(font.read16(base + 11, &half));
    EXPECT_EQ(half, byteAt(base + 11));
    unsigned long word = 0;
    ASSERT_TRUE(font.read24(base, &word));
    EXPECT_EQ(word, byteAt(base) | byteAt(base + 1) << 8 | byteAt(base + 2) << 16);
}

TEST_F(Font, WithoutAHostFontTheBufferKeepsItsContent) {
    const unsigned first = byteAt(0x20018C);
    host.noFonts = true;
    EXPECT_EQ(byteAt(0x200198), first); // 'B' not rendered: still the bytes of 'A'
}

TEST_F(Font, CpuReadsTheFontAndIgnoresWrites) {
    MemoryForCpu cpu(machine.ram(), nullptr, std::make_unique<InternalFont>(&machine), nullptr);
    const unsigned long value = cpu.read16_0e(0x20018C);
    EXPECT_EQ(value, 0x4141u);
    cpu.write8(0x20018C, 0);
    EXPECT_EQ(cpu.read16_0e(0x20018C), value);
}

// A font that renders fewer columns than asked must not be read past its rows.
TEST_F(Font, NarrowHostRowsAreNotOverrun) {
    struct Narrow : FakeLcd {
        std::unique_ptr<SDLcdFont> createSDLcdFont(int, int ch, int, int, bool) override {
            return std::make_unique<FakeFont>(2, ch, 0, false);
        }
    } narrow;
    machine.sdlcd = &narrow;
    std::string bytes;
    for (int i = 0; i < 12; ++i) {
        bytes += static_cast<char>(byteAt(0x20018C + i));
    }
    EXPECT_EQ(bytes, std::string("\x41\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00", 12));
}
