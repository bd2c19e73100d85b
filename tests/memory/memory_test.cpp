/*
 * Pins down how bytes of device RAM or of a host array are read and written through a
 * bounds-checked accessor. `Memory` throws when asked for a pointer past its 0x120000 bytes,
 * whereas `MemoryForInside` adds its offset to the address, reads 0 beyond the end and drops
 * writes there. The device tests compare accessor results with the raw bytes behind `ram()`, so
 * both paths must see the same storage.
 */
#include "memory/memory.h"
#include "memory/memoryinside.h"
#include "memory/tavaddress.h"

#include "base/throwable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

class DeviceRam : public ::testing::Test {
protected:
    unsigned char* ram() { return device.data(); }

    Memory device; // this test's own device RAM, zeroed
};

TEST_F(DeviceRam, PointerCoversExactlyTheArray) {
    EXPECT_EQ(device.getMemoryPointer(0), ram());
    EXPECT_EQ(device.getMemoryPointer(0x11FFFF), ram() + 0x11FFFF);
    EXPECT_THROW(device.getMemoryPointer(0x120000), MemoryBoundaryException);
    EXPECT_THROW(device.getMemoryPointer(0xFFFFFFFFul), MemoryBoundaryException);
}

TEST_F(DeviceRam, ValuesAreLittleEndianAndReadBackWithTheirExtension) {
    MemoryForInside m(device);
    m.write32(0x2000, 0x80C0E0F0ul);
    EXPECT_EQ(ram()[0x2000], 0xF0);
    EXPECT_EQ(ram()[0x2003], 0x80);
    EXPECT_EQ(m.read8_u(0x2000), 0xF0u);
    // The top bit of 0xF0 is set, so the signed value is 0xF0 - 0x100 = -0x10; the 16-bit read
    // below gives 0xE0F0 - 0x10000 = -0x1F10.
    EXPECT_EQ(m.read8_s(0x2000), -0x10);
    EXPECT_EQ(m.read16_u(0x2000), 0xE0F0u);
    EXPECT_EQ(m.read16_s(0x2000), -0x1F10);
    EXPECT_EQ(m.read24(0x2000), 0xC0E0F0u);
    EXPECT_EQ(m.read32(0x2000), 0x80C0E0F0ul);
    EXPECT_EQ(m.read8_s(0x2004), 0); // positive values stay positive
    m.write8(0x2004, 0x7F);
    EXPECT_EQ(m.read8_s(0x2004), 0x7F);

    // Each width stores only its own bytes.
    m.write24(0x3000, 0xFFAABBCCul);
    // The argument's top byte 0xFF is dropped, and the byte at 0x3003 keeps its 0.
    EXPECT_EQ(m.read32(0x3000), 0xAABBCCul);
    m.write16(0x3001, 0x1122);
    // The write put 0x22 at 0x3001 and 0x11 at 0x3002, leaving 0xCC at 0x3000.
    EXPECT_EQ(m.read32(0x3000), 0x1122CCul);
    m.write8(0x3002, 0x33);
    EXPECT_EQ(m.read32(0x3000), 0x3322CCul);
}

TEST_F(DeviceRam, WindowAddsItsOffsetAndWrapsAt32Bits) {
    MemoryForInside window(device, 0x4000);
    window.write16(2, 0xBEEF);
    EXPECT_EQ(ram()[0x4002], 0xEF);
    EXPECT_EQ(ram()[0x4003], 0xBE);
    EXPECT_EQ(window.getOffset(), 0x4000u);
    // A negative displacement reaches below the window's start.
    ram()[0x3FFC] = 0x5A;
    // 0x4000 + 0xFFFFFFFC is 0x100003FFC, which cut to 32 bits is 0x3FFC; this must hold even
    // where `unsigned long` has 64 bits.
    EXPECT_EQ(window.read8_u(0xFFFFFFFCul), 0x5Au);
}

TEST_F(DeviceRam, BeyondTheEndReadsZeroAndDropsWrites) {
    MemoryForInside m(device);
    ram()[0x11FFFE] = 0x34;
    ram()[0x11FFFF] = 0x12;
    EXPECT_EQ(m.read16_u(0x11FFFE), 0x1234u);
    EXPECT_TRUE(m.isAddressOver(0x120000));
    EXPECT_FALSE(m.isAddressOver(0x11FFFF));
    // From 0xFFFFFFFF the following bytes would fall on address 0 if each byte's address wrapped,
    // which the read of address 0 after the loop rules out.
    for (unsigned long address : {0x120000ul, 0x200000ul, 0xFFFFFFFFul}) {
        EXPECT_EQ(m.read32(address), 0u) << std::hex << address;
        m.write32(address, 0xFFFFFFFF);
    }
    // Nothing at the start wrapped around.
    EXPECT_EQ(m.read32(0), 0u);
}

// A multi-byte access straddling the end touches only the bytes inside the array.
TEST_F(DeviceRam, AccessStraddlingTheEndKeepsToTheArray) {
    struct Case {
        unsigned long address;
        int width;
        unsigned long read; // after the array's last bytes are 0x11 0x22 0x33
    };
    // Bytes past the end count as 0 in the result: four bytes from 0x11FFFE are 0x22, 0x33 and two
    // zeros, giving 0x3322.
    const Case cases[] = {
        {0x11FFFD, 4, 0x332211}, {0x11FFFE, 4, 0x3322}, {0x11FFFF, 4, 0x33},
        {0x11FFFE, 3, 0x3322},   {0x11FFFF, 3, 0x33},   {0x11FFFF, 2, 0x33},
    };
    MemoryForInside m(device);
    for (const Case& c : cases) {
        // The previous case overwrote some of these bytes, so each case sets them afresh.
        ram()[0x11FFFD] = 0x11;
        ram()[0x11FFFE] = 0x22;
        ram()[0x11FFFF] = 0x33;
        const unsigned long got = c.width == 2   ? m.read16_u(c.address)
                                  : c.width == 3 ? m.read24(c.address)
                                                 : m.read32(c.address);
        EXPECT_EQ(got, c.read) << std::hex << c.address << " width " << c.width;
        if (c.width == 2) {
            m.write16(c.address, 0xFFFF);
        } else if (c.width == 3) {
            m.write24(c.address, 0xFFFFFF);
        } else {
            m.write32(c.address, 0xFFFFFFFF);
        }
        for (unsigned long a = 0x11FFFD; a < Memory::size; ++a) {
            const unsigned char expected = a >= c.address ? 0xFF : ram()[a];
            EXPECT_EQ(ram()[a], expected);
        }
    }
}

TEST(HostArray, WindowStaysInsideItsArray) {
    // A 32-byte glyph buffer between guard bytes.
    std::array<unsigned char, 40> bytes{};
    bytes.fill(0xEE);
    unsigned char* glyph = bytes.data() + 4;
    std::memset(glyph, 0, 32);
    // The window covers `bytes[4]` to `bytes[35]`, with four guard bytes on either side.
    MemoryForInside m(glyph, 32);
    m.write16(0, 0xA55A);
    EXPECT_EQ(m.read16_u(0), 0xA55Au);
    // Only 0x11 and 0x22 fit, at 30 and 31; 0x33 and 0x44 would hit the guard bytes.
    m.write32(30, 0x44332211ul);
    EXPECT_EQ(m.read32(30), 0x2211u);
    // The byte there is really 0xEE, so a 0 shows that the bound was applied.
    EXPECT_EQ(m.read8_u(32), 0u);
    m.write8(32, 0x99);
    m.write32(100, 0x99999999ul);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bytes[i], 0xEE);
        EXPECT_EQ(bytes[36 + i], 0xEE);
    }
    // A wrap to the window's start would pick up the 0xA55A stored there and give a nonzero value.
    EXPECT_EQ(m.read32(0xFFFFFFFFul), 0u);
}

TEST(HostArray, ReadOnlyArrayDropsWrites) {
    static const unsigned char image[4] = {1, 2, 3, 4};
    // Built from a pointer to const, the accessor must ignore writes even inside the range, as
    // changing a const object is undefined behaviour.
    MemoryForInside m(image, sizeof image);
    EXPECT_EQ(m.read32(0), 0x04030201u);
    m.write8(0, 9);
    m.write32(0, 0);
    EXPECT_EQ(m.read32(0), 0x04030201u);
}

TEST_F(DeviceRam, TavAddressIsTheAbsoluteAccessor) {
    TavAddress map(device);
    EXPECT_EQ(&map.getMemory(), &device);
    ASSERT_NE(map.memory, nullptr);
    // Offset 0 makes the accessor's addresses equal to indexes into device RAM.
    EXPECT_EQ(map.memory->getOffset(), 0u);
    map.memory->write16(0x51, 0x0081);
    EXPECT_EQ(ram()[0x51], 0x81);
}

} // namespace
