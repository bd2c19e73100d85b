/*
 * Exercises the LCD services the way device code reaches them: a parameter block is copied into
 * device RAM, a0 is pointed at it, and the answer is read from d0 and d1. The fixture joins a fake
 * machine and host window to a real CMLcd and LcdIntr. Tests then look at dots, region states, RAM
 * bytes, log lines and the fonts requested from the host. Display, RAM and registers persist
 * between calls of one test, so later expectations often build on earlier calls. CMLcd has to be
 * attached to the machine before LcdIntr is built.
 */
#include "base/register.h"
#include "base/throwable.h"
#include "fakelcd.h"
#include "lcd/blinkmgr.h"
#include "lcd/cmlcd.h"
#include "lcd/cmlcdfuncdefault.h"
#include "lcd/lcdblrvmgr.h"
#include "lcd/lcdintr.h"
#include "lcd/reversemgr.h"
#include "memory/memory.h"
#include "memory/romgaiji.h"
#include "memory/rommmp.h"
#include "memory/tavaddress.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr unsigned long blockAddress = 0x50000;
constexpr unsigned long dataAddress = 0x60000;

// A parameter block under construction: little-endian fields at offsets.
class Block {
public:
    // The service number is the word at offset 0, so a block is at least two bytes long.
    explicit Block(int number) { u16(0, number); }
    // Fields may be set in any order: skipped bytes become 0 and a later write to the same offset
    // wins. The cast keeps the low byte, which lets u16 pass v >> 8 unmasked; -1 is stored as FF
    // FF.
    Block& u8(size_t at, int v) {
        grow(at + 1);
        bytes[at] = static_cast<unsigned char>(v);
        return *this;
    }
    Block& u16(size_t at, int v) { return u8(at, v).u8(at + 1, v >> 8); }
    Block& u24(size_t at, unsigned long v) {
        return u8(at, static_cast<int>(v))
            .u8(at + 1, static_cast<int>(v >> 8))
            .u8(at + 2, static_cast<int>(v >> 16));
    }
    Block& u32(size_t at, unsigned long v) {
        return u24(at, v).u8(at + 3, static_cast<int>(v >> 24));
    }
    // x1, y1, x2, y2 (or x, y and two more words) from offset 2.
    Block& rect(int x1, int y1, int x2, int y2) {
        return u16(2, x1).u16(4, y1).u16(6, x2).u16(8, y2);
    }

    std::vector<unsigned char> bytes;

private:
    // Grows but never shrinks, so setting a low offset after a high one keeps the tail.
    void grow(size_t n) {
        if (bytes.size() < n) {
            bytes.resize(n, 0);
        }
    }
};

// The two words of a service's answer, low word in d0 and high word in d1.
struct Result {
    uint32_t d0, d1;
    bool operator==(const Result&) const = default;
};

// Base of the service tests. GoogleTest builds a new fixture for each test, so device RAM, regions
// and dots do not leak from one test to the next.
class LcdServices : public ::testing::Test {
protected:
    LcdServices() {
        options().set_anti_alias(false);
        options().set_after_image(false);
        machine.sdlcd = &host;
        lcd = std::make_unique<CMLcd>(&machine);
        machine.cmlcd = lcd.get();
        intr = std::make_unique<LcdIntr>(&machine);
        // Zeroes 0x50000 to 0x6FFFF, which holds both the block and the data area, and then the
        // last 256 bytes of RAM for the tests that work at its end. Fields and bytes a test does
        // not set therefore start as 0.
        std::memset(ram() + blockAddress, 0, 0x20000);
        std::memset(ram() + Memory::size - 0x100, 0, 0x100);
        map.memory->write32(CMLcd::windowXAddress, 0);
    }

    // Runs one service. Only the bytes the block holds are copied, so behind a short block the
    // fields of an earlier, longer one remain; some tests leave out the mode word and rely on the
    // 0 already there. Memory faults pass through to the caller.
    Result call(const Block& block, unsigned long at = blockAddress) {
        for (size_t i = 0; i < block.bytes.size(); ++i) {
            map.memory->write8(at + i, block.bytes[i]);
        }
        reg.a0 = static_cast<uint32_t>(at);
        // A marker no test expects as a result: it shows whether the service wrote its answer,
        // even when that answer is zero.
        reg.d0 = 0xABCD;
        reg.d1 = 0xABCD;
        intr->callLcdFunc(&reg);
        return {reg.d0, reg.d1};
    }
    // Copies the bytes as given and adds no terminator, so text needs its own 0.
    void putBytes(unsigned long at, const std::vector<unsigned char>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            map.memory->write8(at + i, bytes[i]);
        }
    }
    CMLcdFunc& func() const { return *lcd->getCMLcdFunc(); }
    std::string dots(int x, int y, int w, int h) const { return dumpDots(func(), x, y, w, h); }
    // Looks at the full 320 x 240 dots, not just the 102 x 64 that the window shows.
    bool blank() const { return dots(0, 0, 320, 240).find('#') == std::string::npos; }
    Option& options() { return machine.options(); }
    unsigned char* ram() { return machine.ram().data(); }

    // Order matters: map binds to an object owned by machine, and members are destroyed in
    // reverse, so intr and lcd go before the machine and host they were built on.
    FakeLcd host;
    FakeMachine machine;
    TavAddress& map = *machine.systemAddress;
    std::unique_ptr<CMLcd> lcd;
    std::unique_ptr<LcdIntr> intr;
    Register reg;
};

const Result zero{0, 0};
// A 32-bit -1. Other failures are narrower: number 60 answers with the 24-bit form {0xFFFF, 0xFF}
// and number 13 with the 16-bit form {0xFFFF, 0}.
const Result minusOne{0xFFFF, 0xFFFF};

} // namespace

TEST_F(LcdServices, EveryNumberIsServedOrWarned) {
    const std::set<int> supported = {0,  2,  7,  8,  9,  10, 11, 13, 14, 15, 16, 17, 20,
                                     21, 22, 24, 25, 26, 27, 28, 29, 30, 31, 32, 60, 61,
                                     62, 63, 65, 66, 67, 68, 69, 70, 71, 73, 74, 161};
    for (int n = 0; n <= 300; ++n) {
        std::memset(ram() + blockAddress, 0, 64);
        Block block(n);
        // Text and put services take their address at offset 6, bit and get services at offset 10.
        // A service that expects a rectangle reads the same bytes at offset 6 as x2 = 0, y2 = 6.
        block.u24(6, dataAddress).u24(10, dataAddress); // any address a function reads is RAM
        CapturedLog log(Log::LogLevel::Trace);
        const Result r = call(block);
        // The newline ends the number, so that "2" is not found inside "20".
        EXPECT_TRUE(log.contains("LCD interrupt no. " + std::to_string(n) + "\n")) << n;
        const bool warned =
            log.contains("Velmo doesn't support this LCD interrupt no." + std::to_string(n) + "\n");
        EXPECT_EQ(warned, !supported.count(n)) << n;
        if (!supported.count(n)) {
            EXPECT_EQ(r, zero) << n;
        }
    }
    Block big(0xFFFF);
    EXPECT_EQ(call(big), zero);
}

TEST_F(LcdServices, ResultsSplitIntoD0AndD1) {
    // Number 7 gives the bytes an image needs: 4 for the header plus one per column and started
    // band of 8 rows. For 102 x 64 that is 4 + 102 * 8 = 820, for a single dot 4 + 1 = 5. Corners
    // may be swapped: (5, 7) to (0, 0) is 6 columns in one band, so 10.
    const struct {
        Block block;
        Result result;
    } cases[] = {
        {Block(7).rect(0, 0, 101, 63), {820, 0}},
        {Block(7).rect(5, 5, 5, 5), {5, 0}},
        {Block(7).rect(5, 7, 0, 0), {10, 0}},
        {Block(7).rect(0, 0, 319, 239), {(320 * 30 + 4) & 0xFFFF, (320 * 30 + 4) >> 16}},
        {Block(0), {0, 0}},
        {Block(17).u16(2, 1), {0, 0}},
        {Block(60).u16(2, 0).u16(4, 240), {0xFFFF, 0x00FF}},
        {Block(9).u16(2, 3), minusOne},
        {Block(16).u16(2, 0), minusOne},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(c.block), c.result) << c.block.bytes[0];
    }
}

TEST_F(LcdServices, PlaceAcceptsOnlyOriginsOnTheScreen) {
    const struct {
        int x, y;
        bool accepted;
    } cases[] = {{319, 239, true}, {0, 0, true},   {218, 176, true}, {0, 240, false},
                 {320, 0, false},  {-1, 0, false}, {0, -1, false},   {-32768, 5, false}};
    for (const auto& c : cases) {
        // Planted so that a refused call can be seen to leave the origin alone instead of clamping
        // or zeroing it.
        map.memory->write16(CMLcd::windowXAddress, 7);
        map.memory->write16(CMLcd::windowYAddress, 9);
        const Result r = call(Block(60).u16(2, c.x).u16(4, c.y));
        if (c.accepted) {
            EXPECT_EQ(r, zero);
            EXPECT_EQ(lcd->getWindowX(), c.x);
            EXPECT_EQ(lcd->getWindowY(), c.y);
        } else {
            EXPECT_EQ(r, (Result{0xFFFF, 0xFF})) << c.x << "," << c.y;
            EXPECT_EQ(lcd->getWindowX(), 7);
            EXPECT_EQ(lcd->getWindowY(), 9);
        }
    }
}

TEST_F(LcdServices, RegionServices) {
    // Zero is the index of the new region here, not just a success code; the next region gets 1.
    EXPECT_EQ(call(Block(8).rect(0, 0, 5, 5)), zero);
    EXPECT_EQ(call(Block(8).rect(10, 0, 15, 5)), (Result{1, 0}));
    EXPECT_EQ(lcd->getBlRvTable().getPixelStatus(12, 3), PixelInvert);
    EXPECT_EQ(call(Block(10).u16(2, 1)), zero);
    EXPECT_EQ(call(Block(9).u16(2, 1)), zero);
    EXPECT_EQ(call(Block(11).u16(2, 1)), zero);
    EXPECT_EQ(lcd->getBlRvTable().getPixelStatus(12, 3), PixelOn);
    // Number 11 has given up region 1, so its index is refused from now on, by number 11 as well.
    for (int n : {9, 10, 11}) {
        EXPECT_EQ(call(Block(n).u16(2, 1)), minusOne) << n;
    }
    // Sixteen blink regions fit, even on the same rectangle, and are numbered 0 to 15. The
    // seventeenth is refused with a 16-bit -1, so d1 is 0, unlike minusOne.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(call(Block(13).rect(0, 50, 3, 53).u8(10, 0x50)), (Result{uint32_t(i), 0}));
    }
    EXPECT_EQ(call(Block(13).rect(0, 50, 3, 53).u8(10, 0x50)), (Result{0xFFFF, 0}));
    EXPECT_EQ(call(Block(14).u16(2, 3)), zero);
    EXPECT_EQ(lcd->getBlinkMgr()->getRegion(3)->getState(), 1);
    EXPECT_EQ(call(Block(15).u16(2, 3)), zero);
    EXPECT_EQ(lcd->getBlinkMgr()->getRegion(3)->getState(), 0);
    EXPECT_EQ(call(Block(16).u16(2, 3)), zero);
    // The first call freed the region, so the second finds none. The indexes -1 and 16 below lie
    // just outside 0 to 15.
    EXPECT_EQ(call(Block(16).u16(2, 3)), minusOne);
    EXPECT_EQ(call(Block(15).u16(2, -1)), minusOne);
    EXPECT_EQ(call(Block(14).u16(2, 16)), minusOne);
}

TEST_F(LcdServices, BlinkTakesTheAttributeByte) {
    call(Block(13).rect(0, 0, 3, 3).u8(10, 0x20)); // blank by blanking at once
    lcd->updatePixel();
    EXPECT_EQ(lcd->getBlRvTable().getPixelStatus(1, 1), PixelOff);
}

TEST_F(LcdServices, TextInTheFourModes) {
    putBytes(dataAddress, {'A', 'B', 0});
    // Text lines start at y = 2 + 13 * mode and are 12 rows high, so modes 2 and 3 cover rows 28
    // to 39 and 41 to 52. The filled band lies under just these two, giving them lit dots to act
    // on.
    func().fillRect(0, 26, 101, 52, 0xFFFFFFFFUL, 0);
    for (int mode = 0; mode < 5; ++mode) {
        const int n = mode % 2 ? 61 : 20; // the twin numbers reach the same class
        EXPECT_EQ(call(Block(n)
                           .u16(2, 2)
                           .u16(4, 2 + 13 * mode)
                           .u24(6, dataAddress)
                           .u16(12, mode)
                           .u16(14, mode)),
                  zero);
    }
    EXPECT_EQ(goldenCheck("service_text", dumpDots(func())), "");
    // Five calls but four requests: mode 4 answers zero without asking the host for a font.
    ASSERT_EQ(host.requests.size(), 4u);
    EXPECT_EQ(host.requests[0].cellWidth, 6);
    EXPECT_EQ(host.requests[0].cellHeight, 12);
    EXPECT_EQ(host.requests[0].fontFlag, 0);
    EXPECT_EQ(host.requests[3].spacing, 3);
}

TEST_F(LcdServices, FontSizesAndFlags) {
    putBytes(dataAddress, {'A', 0});
    // Fonts 0 and 5 share the 6 x 12 cell and differ in the flag alone, so size and flag have to
    // be checked together. Font 13 has an empty cell, yet the host is still asked for it.
    const struct {
        int font, width, height, flag;
    } cases[] = {{0, 6, 12, 0},   {1, 6, 10, 0},  {4, 5, 7, 0},   {5, 6, 12, 1},   {6, 5, 10, 1},
                 {7, 4, 8, 1},    {8, 3, 5, 0},   {12, 5, 7, 0},  {19, 5, 10, 0},  {20, 6, 11, 0},
                 {26, 6, 13, 0},  {33, 7, 13, 0}, {41, 9, 16, 0}, {50, 11, 17, 0}, {59, 13, 19, 0},
                 {60, 13, 24, 0}, {13, 0, 0, 0}};
    for (const auto& c : cases) {
        host.requests.clear();
        EXPECT_EQ(call(Block(20).u24(6, dataAddress).u16(10, c.font)), zero);
        ASSERT_EQ(host.requests.size(), 1u) << c.font;
        EXPECT_EQ(host.requests[0].cellWidth, c.width) << c.font;
        EXPECT_EQ(host.requests[0].cellHeight, c.height) << c.font;
        EXPECT_EQ(host.requests[0].fontFlag, c.flag) << c.font;
    }
}

TEST_F(LcdServices, ScosiiConversionAndFontLimit) {
    // The replacements checked below are ; to -, < to A, = to M, > to P and ? to a space, while @
    // stays.
    putBytes(dataAddress, {';', '<', '=', '>', '?', '@', 0, ';'});
    // The text is converted in place in device RAM before the font limit is applied: font 61 is
    // refused with 1 and draws nothing, yet the string has changed.
    EXPECT_EQ(call(Block(20).u24(6, dataAddress).u16(10, 61)), (Result{1, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ram() + dataAddress)), "-AMP @");
    EXPECT_EQ(ram()[dataAddress + 7], ';'); // after the NUL: untouched
    EXPECT_TRUE(host.requests.empty());
    EXPECT_TRUE(blank());
    // Font 7 is no SCOSII font; 62 is above the limit without conversion.
    putBytes(dataAddress, {';', 0});
    call(Block(20).u24(6, dataAddress).u16(10, 7));
    EXPECT_EQ(ram()[dataAddress], ';');
    EXPECT_EQ(call(Block(20).u24(6, dataAddress).u16(10, 62)), (Result{1, 0}));
    EXPECT_EQ(ram()[dataAddress], ';');
    call(Block(20).u24(6, dataAddress).u16(10, 8));
    EXPECT_EQ(ram()[dataAddress], '-');
    // Font 13: converted, cell 0 x 0, nothing drawn.
    func().clearRect(0, 0, 319, 239);
    putBytes(dataAddress, {'?', 'A', 0});
    EXPECT_EQ(call(Block(20).u24(6, dataAddress).u16(10, 13)), zero);
    EXPECT_EQ(ram()[dataAddress], ' ');
    EXPECT_TRUE(blank());
}

TEST_F(LcdServices, CharacterSetFlag) {
    putBytes(dataAddress, {'A', 0});
    // The option and the word at offset 16 are set to opposite values for the two calls of number
    // 161, which shows that it follows its own word while number 20 follows the option.
    options().set_useIso8859_1(true);
    call(Block(20).u24(6, dataAddress));
    call(Block(161).u24(6, dataAddress).u16(16, 0));
    options().set_useIso8859_1(false);
    call(Block(161).u24(6, dataAddress).u16(16, 1));
    // Refused before a font is requested, hence three requests for four calls.
    EXPECT_EQ(call(Block(161).u24(6, dataAddress).u16(10, 61)), (Result{1, 0}));
    ASSERT_EQ(host.requests.size(), 3u);
    EXPECT_TRUE(host.requests[0].charsetFlag);
    EXPECT_FALSE(host.requests[1].charsetFlag);
    EXPECT_TRUE(host.requests[2].charsetFlag);
}

TEST_F(LcdServices, TextAtTheEndOfDeviceRam) {
    // No NUL before the end of RAM: the text ends there.
    putBytes(Memory::size - 2, {'A', 'B'});
    EXPECT_EQ(call(Block(20).u24(6, Memory::size - 2).u16(10, 8)), zero);
    // The fake 'A' (0x41) has ink in rows 0 and 6, 'B' (0x42) in rows 1 and 6. A cell 5 rows high
    // keeps rows 0 and 1 of these, and the last column of each cell is blank.
    EXPECT_EQ(dots(0, 0, 6, 2), "##....\n...##.\n"); // "AB" in the 3 x 5 cells of font 8
    putBytes(Memory::size - 1, {';'});
    call(Block(20).u24(6, Memory::size - 1).u16(10, 61));
    EXPECT_EQ(ram()[Memory::size - 1], '-');
    // Text at or above the end: the fault leaves the service, registers untouched.
    for (int n : {20, 161}) {
        reg.d0 = 0x1234;
        EXPECT_THROW(call(Block(n).u24(6, Memory::size)), MemoryBoundaryException);
        // This is the marker call() loads just before the service runs, so the fault came before
        // any result was stored.
        EXPECT_EQ(reg.d0, 0xABCDu);
    }
    // Font 61 would be refused with 1, but the conversion comes first and already faults on the
    // address.
    EXPECT_THROW(call(Block(20).u24(6, 0x200000).u16(10, 61)), MemoryBoundaryException);
}

TEST_F(LcdServices, OneCharacterGaijiOrText) {
    RomGaiji gaiji;
    const unsigned char* glyph = gaiji.getGaijiData(0xF89C);
    ASSERT_NE(glyph, nullptr);
    CapturedLog log(Log::LogLevel::Info);
    EXPECT_EQ(call(Block(21).u16(2, 10).u16(4, 20).u16(6, 0xF89C).u16(8, 0)), zero);
    EXPECT_TRUE(log.contains("put GAIJI code f89c\n"));
    for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 12; ++c) {
            // The glyph is 12 x 12 in two bands of 12 column bytes, bit 0 at the top. Row 9,
            // column 2 is bit 1 of byte 12 + 2 = 14.
            EXPECT_EQ(func().getPoint(10 + c, 20 + r), (glyph[(r / 8) * 12 + c] >> (r % 8)) & 1);
        }
    }
    // Not an external character: its bytes, low first, as text in a 6 x 12 cell.
    EXPECT_EQ(call(Block(62).u16(2, 40).u16(4, 0).u16(6, 0x4241).u16(8, 0)), zero);
    // Checked before the comparison drawing below, which asks the same host for a font and would
    // add a request.
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].cellWidth, 6);
    EXPECT_EQ(host.requests[0].cellHeight, 12);
    CMLcdFuncDefault expected(&machine, 1, false, 8);
    expected.drawString(40, 0, 6, 12, "AB", 0, 0, 0);
    EXPECT_EQ(dots(40, 0, 14, 12), dumpDots(expected, 40, 0, 14, 12));
    EXPECT_FALSE(log.contains("put GAIJI code 4241"));
}

TEST_F(LcdServices, BitsFromDeviceRam) {
    // One byte per column with bit 0 at the top: the first three light rows 0, 1 and 2, and 0xFF
    // lights its whole column.
    putBytes(dataAddress, {0x01, 0x02, 0x04, 0xFF});
    EXPECT_EQ(
        call(Block(22).u16(2, 3).u16(4, 4).u16(6, 4).u16(8, 8).u24(10, dataAddress).u16(14, 0)),
        zero);
    EXPECT_EQ(dots(3, 4, 5, 8), "#..#.\n.#.#.\n..##.\n...#.\n...#.\n...#.\n...#.\n...#.\n");
    // Bits running past the end of RAM read as 0 (mode 0 clears there).
    func().fillRect(0, 20, 10, 28, 0xFFFFFFFFUL, 0);
    putBytes(Memory::size - 1, {0x0F});
    // Three columns but one byte left in RAM: column 0 gets 0x0F, columns 1 and 2 read as 0 and
    // are cleared, and column 3 keeps the fill. The mode at offset 14 is still 0 from the call
    // before.
    call(Block(63).u16(2, 0).u16(4, 20).u16(6, 3).u16(8, 8).u24(10, Memory::size - 1));
    EXPECT_EQ(dots(0, 20, 4, 8), "#..#\n#..#\n#..#\n#..#\n...#\n...#\n...#\n...#\n");
    EXPECT_THROW(call(Block(22).u16(6, 1).u16(8, 1).u24(10, Memory::size)),
                 MemoryBoundaryException);
}

TEST_F(LcdServices, LinesRectanglesCirclesAndDots) {
    // The pattern is taken from its low bit: bit 0 of 0xAA is 0, so x = 0 stays off and x = 1 is
    // on.
    call(Block(24).rect(0, 0, 7, 0).u16(10, 0).u8(12, 0xAA));
    EXPECT_EQ(dots(0, 0, 8, 1), ".#.#.#.#\n");
    call(Block(25).rect(0, 2, 3, 5).u16(10, 0).u8(12, 0xFF));   // outline
    // Flag bit 3 asks for a filled rectangle, whose pattern is 32 bits wide. 0x5 has bits 0 and 2
    // set, so columns 10 and 12 are lit.
    call(Block(66).rect(10, 2, 13, 5).u16(10, 8).u32(12, 0x5)); // filled, rows 2..4
    EXPECT_EQ(dots(0, 2, 14, 4),
              "####......#.#.\n#..#......#.#.\n#..#......#.#.\n####..........\n");
    // Each corner belongs to two sides, so xor turns it off and on again, while the two dots
    // between are toggled once and go off.
    call(Block(25).rect(0, 2, 3, 5).u16(10, 0x11).u8(12, 0xFF)); // mode 1 from the low bits
    EXPECT_EQ(dots(0, 2, 4, 1), "#..#\n");                       // corners toggled twice
    // gv_circle: the flags word is the mode; bit 4 suppresses.
    EXPECT_EQ(call(Block(26).rect(50, 50, 3, 3).u16(18, 0x10)), zero);
    EXPECT_TRUE(dots(40, 40, 20, 20).find('#') == std::string::npos);
    call(Block(67).rect(50, 50, 3, 3).u16(18, 0));
    EXPECT_EQ(dots(47, 47, 7, 1), "#######\n");
    call(Block(26).rect(50, 50, 3, 3).u16(18, 1)); // xor: points met twice stay
    EXPECT_EQ(dots(47, 47, 7, 1), "#..#..#\n");
    // gv_pset: x also gives the mode (bits 0-1) and the value (bit 2).
    call(Block(27).u16(2, 4).u16(4, 30)); // mode 0, d 1
    call(Block(68).u16(2, 5).u16(4, 30)); // mode 1, d 1: toggles
    call(Block(27).u16(2, 5).u16(4, 30)); // toggles back
    call(Block(27).u16(2, 6).u16(4, 30)); // mode 2, d 1
    EXPECT_EQ(dots(4, 30, 3, 1), "#.#\n");
    call(Block(27).u16(2, 3).u16(4, 30)); // x 3: mode 3 (and), d 0
    // Lit by hand so that "and" with 0 has a dot to clear; the dot at (3, 30) was off to begin
    // with.
    func().setPoint(3, 31, 1, 0);
    call(Block(27).u16(2, 3).u16(4, 31));
    EXPECT_EQ(func().getPoint(3, 31), 0);
    EXPECT_EQ(call(Block(28).u16(2, 4).u16(4, 30)), (Result{1, 0}));
    EXPECT_EQ(call(Block(69).u16(2, 5).u16(4, 30)), zero);
    // Dots off the screen read as 0 rather than as an error.
    EXPECT_EQ(call(Block(28).u16(2, -1).u16(4, 30)), zero);
    EXPECT_EQ(call(Block(28).u16(2, 4).u16(4, 240)), zero);
}

TEST_F(LcdServices, ReverseClearAndCls) {
    // The corners are given right to left and both ends count: x from 2 to 0 covers three columns.
    call(Block(31).rect(2, 0, 0, 1));
    EXPECT_EQ(dots(0, 0, 4, 2), "###.\n###.\n");
    call(Block(74).rect(1, 0, 1, 1));
    EXPECT_EQ(dots(0, 0, 4, 2), "#.#.\n#.#.\n");
    call(Block(73).rect(0, 0, 319, 239));
    call(Block(2));
    EXPECT_TRUE(blank());
}

TEST_F(LcdServices, GetAndPutRoundTripThroughDeviceRam) {
    func().drawLine(0, 0, 9, 9, static_cast<unsigned char>(0xFF), 0);
    func().drawRect(2, 5, 8, 11, static_cast<unsigned char>(0xFF), 0);
    const std::string before = dots(0, 0, 10, 12);
    EXPECT_EQ(call(Block(29).rect(0, 0, 9, 11).u24(10, dataAddress)), zero);
    EXPECT_EQ(map.memory->read16_u(dataAddress), 10u);
    EXPECT_EQ(map.memory->read16_u(dataAddress + 2), 12u);
    // The image is 10 columns by 2 bands, 20 bytes after the 4-byte header, so offset 24 must
    // still hold the 0 from the fixture.
    EXPECT_EQ(ram()[dataAddress + 4 + 20], 0); // just past the image: untouched
    // Width and height come from the stored header; the block gives just the position, address and
    // mode.
    EXPECT_EQ(call(Block(30).u16(2, 50).u16(4, 40).u24(6, dataAddress).u16(10, 0)), zero);
    EXPECT_EQ(dots(50, 40, 10, 12), before);
    // Mode 1 puts it again in xor: gone.
    call(Block(71).u16(2, 50).u16(4, 40).u24(6, dataAddress).u16(10, 1));
    EXPECT_EQ(dots(50, 40, 10, 12).find('#'), std::string::npos);
}

TEST_F(LcdServices, GetWritesNothingPastTheEndOfRam) {
    func().fillRect(0, 0, 10, 10, 0xFFFFFFFFUL, 0);
    // Six bytes are left: four take the header and two the first image columns. The other 18 of
    // the 20 image bytes are dropped without a fault, whereas a start address at the end of RAM
    // does fault.
    call(Block(70).rect(0, 0, 9, 9).u24(10, Memory::size - 6));
    EXPECT_EQ(map.memory->read16_u(Memory::size - 6), 10u);
    EXPECT_EQ(ram()[Memory::size - 2], 0xFF);
    EXPECT_EQ(ram()[Memory::size - 1], 0xFF);
    EXPECT_THROW(call(Block(29).rect(0, 0, 1, 1).u24(10, Memory::size)), MemoryBoundaryException);
}

TEST_F(LcdServices, PutFromRomAndFromNowhere) {
    CapturedLog log(Log::LogLevel::Info);
    const unsigned long mark = 0x25D10E; // scroll mark, 9 x 6
    EXPECT_EQ(call(Block(30).u16(2, 20).u16(4, 10).u24(6, mark).u16(10, 0)), zero);
    EXPECT_TRUE(log.contains("put MMP in ROM. address = 0x25d10e\n")) << log.text();
    // Skips the two header words. The mark is 6 rows high, so a single band with one byte per
    // column holds it.
    const unsigned char* bits = RomMmp::getMemoryPointer(mark) + 4;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 9; ++c) {
            EXPECT_EQ(func().getPoint(20 + c, 10 + r), (bits[c] >> r) & 1) << c << "," << r;
        }
    }
    // Putting from an address without an image still answers zero; the log line is the sole sign.
    // 0x265723 lies 820 bytes after 0x2653EF, the last ROM image drawn below, which is what a 102
    // x 64 image takes with its header.
    for (unsigned long nowhere : {0x120000UL, 0x200000UL, 0x265723UL, 0xFFFFFFUL}) {
        EXPECT_EQ(call(Block(30).u24(6, nowhere)), zero);
        char text[80];
        std::snprintf(text, sizeof text, "put MMP output error (not defined) address = 0x%06lx\n",
                      nowhere);
        EXPECT_TRUE(log.contains(text)) << nowhere;
    }
    // An image in RAM whose header runs past the end: height 0, nothing drawn.
    func().clearRect(0, 0, 319, 239);
    putBytes(Memory::size - 2, {5, 0});
    EXPECT_EQ(call(Block(30).u24(6, Memory::size - 2)), zero);
    EXPECT_TRUE(blank());
    // An image whose bits run past the end: the missing column reads as 0.
    func().fillRect(0, 0, 4, 8, 0xFFFFFFFFUL, 0);
    putBytes(Memory::size - 5, {2, 0, 8, 0, 0x81});
    // Column 0 gets 0x81, rows 0 and 7; column 1 is missing and is cleared; column 2 lies outside
    // the image and keeps the fill. The mode at offset 10 is still 0 from the first call.
    EXPECT_EQ(call(Block(30).u24(6, Memory::size - 5)), zero);
    EXPECT_EQ(dots(0, 0, 3, 8), "#.#\n..#\n..#\n..#\n..#\n..#\n..#\n#.#\n");
    // The last ROM image at the end of the area draws whole.
    EXPECT_EQ(call(Block(30).u24(6, 0x2653EF).u16(10, 0)), zero);
}

TEST(LcdIntrDeathTest, NeedsTheDisplayAndTheMemoryMap) {
    // A new FakeMachine has an address map but a null cmlcd, so building LcdIntr on it must abort
    // with a message that names cmlcd.
    FakeMachine machine;
    EXPECT_DEATH(LcdIntr intr(&machine), "cmlcd");
}
