/*
 * Pins down two fixed tables through their lookups: the image area behind RomMmp and the glyph
 * table behind RomGaiji. RomMmp maps CPU addresses onto romdata, and its tests go from the bounds
 * to the image headers, then to reads and writes through MemoryForCpu. RomGaiji turns a character
 * code into a pointer just past that code in gaijidata.
 */
#include "base/throwable.h"
#include "memory/memory.h"
#include "memory/memorycpu.h"
#include "memory/romgaiji.h"
#include "memory/rommmp.h"

#include <gtest/gtest.h>

TEST(RomMmp, AreaBoundsAndPointers) {
    EXPECT_TRUE(RomMmp::isRomMmpArea(0x25CC30));
    EXPECT_TRUE(RomMmp::isRomMmpArea(0x265722));
    EXPECT_FALSE(RomMmp::isRomMmpArea(0x265723));
    EXPECT_FALSE(RomMmp::isRomMmpArea(0x25CC2F));
    // The end is exclusive: 0x265723 - 0x25CC30 is 35571 bytes, so the last valid address lands on
    // index 35570.
    EXPECT_EQ(RomMmp::getMemoryPointer(0x265722), &RomMmp::romdata[35570]);
    EXPECT_THROW(RomMmp::getMemoryPointer(0x265723), MemoryBoundaryException);
    EXPECT_THROW(RomMmp::getMemoryPointer(0x11FFFF), MemoryBoundaryException);
    EXPECT_EQ(RomMmp::getRemaining(0x265722), 1u);
    EXPECT_EQ(RomMmp::getRemaining(0x265723), 0u);
}

TEST(RomMmp, ImagesSitAtTheirAddressesWithTheirSizes) {
    const struct {
        unsigned long address;
        int width, height;
    } images[] = {{0x25CC30, 13, 7},   {0x25CC52, 71, 23},  {0x25D10E, 9, 6},    {0x25D128, 5, 12},
                  {0x2610E4, 102, 64}, {0x2614A7, 102, 1},  {0x262922, 102, 12}, {0x2629F2, 98, 56},
                  {0x262CA4, 98, 56},  {0x263462, 102, 64}, {0x263E41, 24, 12},  {0x264049, 24, 12},
                  {0x2653EF, 102, 64}};
    RomMmp rom;
    for (const auto& image : images) {
        unsigned short width = 0, height = 0;
        ASSERT_TRUE(rom.read16(image.address, &width));
        ASSERT_TRUE(rom.read16(image.address + 2, &height));
        EXPECT_EQ(width, image.width) << std::hex << image.address;
        EXPECT_EQ(height, image.height) << std::hex << image.address;
    }
    // The last image ends exactly at the end of the area.
    EXPECT_EQ(0x2653EFu + 4 + 102 * 8, RomMmp::endAddress);
}

TEST(RomMmp, ReadsAtTheEndGetZerosAndWritesChangeNothing) {
    RomMmp rom;
    unsigned long word = 0xFFFFFF;
    // Only the lowest of the three bytes lies in the area. The other two must come back as zero,
    // and the 0xFFFFFF start value shows that they are really written.
    ASSERT_TRUE(rom.read24(0x265722, &word));
    EXPECT_EQ(word, RomMmp::romdata[35570]);
    unsigned char byte = 0x55;
    EXPECT_FALSE(rom.read8(0x265723, &byte));
    EXPECT_EQ(byte, 0x55);
    Memory device;
    MemoryForCpu cpu(device, nullptr, nullptr, std::make_unique<RomMmp>());
    const unsigned long before = cpu.read16_0e(0x25CC30);
    EXPECT_EQ(before, 13u);
    cpu.write16(0x25CC30, 0xBEEF);
    EXPECT_EQ(cpu.read16_0e(0x25CC30), before);
}

TEST(RomGaiji, LookupByCode) {
    RomGaiji gaiji;
    // An entry is 28 bytes with its code in the first two, low byte first; the lookup returns the
    // address after them.
    auto entry = [](int i) { return &RomGaiji::gaijidata[i * 28 + 2]; };
    EXPECT_EQ(gaiji.getGaijiData(0xF89A), entry(0));
    EXPECT_EQ(gaiji.getGaijiData(0xFAAB), entry(99));
    for (unsigned short missing : {0xF8AB, 0xF8B5, 0xF8FD, 0xF899, 0x0041, 0xFFFF}) {
        EXPECT_EQ(gaiji.getGaijiData(missing), nullptr) << std::hex << missing;
        EXPECT_FALSE(gaiji.isGaiji(missing));
    }
    // The duplicated codes find the first of their two entries.
    EXPECT_EQ(gaiji.getGaijiData(0xF8A3), entry(9));
    // 0xF8A9 is 15 codes past 0xF89A yet sits at entry 16, so an index cannot be computed from the
    // code.
    EXPECT_EQ(gaiji.getGaijiData(0xF8A9), entry(16));
    // Every listed code is found at an entry holding that code.
    int found = 0;
    for (unsigned code = 0xF89A; code <= 0xF8FC; ++code) {
        const unsigned char* glyph = gaiji.getGaijiData(static_cast<unsigned short>(code));
        if (glyph) {
            ++found;
            EXPECT_EQ(glyph[-2] | glyph[-1] << 8, static_cast<int>(code));
        }
    }
    // The range spans 99 codes, and 0xF8AB and 0xF8B5 have no glyph, which leaves 97.
    EXPECT_EQ(found, 0xF8FC - 0xF89A + 1 - 2);
}
