/*
 * Checks how an executable is opened, validated, copied into memory and searched for icons. Test
 * files are built in a temporary directory from a 16-byte header, load and entry address first,
 * followed by the image. Opening refuses what is missing or no regular file, while sizes and
 * addresses are judged by loadToMemory. The icon calls read from memory, so they need a load
 * before them.
 */
#include "main/exffile.h"

#include "base/throwable.h"
#include "memory/memory.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Lowest byte first, as the header stores its numbers: 0x1040 becomes 40 10 00 00.
std::string le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// An executable: header, then size bytes of image counting up from 1.
std::string exf(uint32_t load, uint32_t entry, std::size_t imageSize) {
    // Two 4-byte addresses and eight zero bytes make up the 16 bytes of header.
    std::string out = le32(load) + le32(entry) + std::string(8, '\0');
    for (std::size_t i = 0; i < imageSize; ++i) {
        out += static_cast<char>(i + 1);
    }
    return out;
}

enum class Outcome { Loads, Invalid, NotFound };

TEST(ExfFile, LoadsOrRefusesWithoutTouchingMemory) {
    // The limits are tried from both sides. A load at 0x1000 with 64 bytes allows entries up to
    // 0x103F. The upper bound counts the whole file: 100 bytes loaded 100 below 0x120000 just fit,
    // but 96 below they would pass the end by 4, although the image alone would fit. A load
    // address of 0xFFFFFFF0 plus 80 bytes would wrap to 0x40 in 32 bits and look small.
    struct Case {
        const char* name;
        std::string bytes;
        Outcome outcome;
    } cases[] = {
        {"plain program", exf(0x1000, 0x1000, 64), Outcome::Loads},
        {"entry at the last image byte", exf(0x1000, 0x103F, 64), Outcome::Loads},
        {"ends 16 bytes below the end", exf(0x120000 - 16 - 84, 0x120000 - 100, 84),
         Outcome::Loads},
        // 100 bytes whose load address lies 96 below the end: the header counts too.
        {"100 bytes 96 below the end", exf(0x120000 - 96, 0x120000 - 96, 84), Outcome::Invalid},
        {"6 bytes", std::string(6, '\1'), Outcome::Invalid},
        {"0 bytes", std::string(), Outcome::Invalid},
        {"header only", exf(0x1000, 0x1000, 0), Outcome::Invalid},
        {"entry below the image", exf(0x1000, 0xFFF, 64), Outcome::Invalid},
        {"entry past the image", exf(0x1000, 0x1040, 64), Outcome::Invalid},
        {"entry outside memory", exf(0x1000, 0xFFFFFFFF, 64), Outcome::Invalid},
        {"load address below the PSP", exf(0xFF, 0x100, 64), Outcome::Invalid},
        {"sizes that wrap 32 bits", exf(0xFFFFFFF0, 0xFFFFFFF0, 64), Outcome::Invalid},
        {"load address past memory", exf(0x200000, 0x200000, 4), Outcome::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write("p.exf", c.bytes);
        Memory memory;
        // A known pattern everywhere makes any byte written outside the program, or before a
        // refusal, visible.
        std::fill(memory.data(), memory.data() + Memory::size, 0xAA); // the previous program
        ExfFile file(path.c_str());
        if (c.outcome == Outcome::Loads) {
            ASSERT_NO_THROW(file.loadToMemory(memory));
            const uint32_t load = file.getLoadAddress();
            // The PSP is the 0x100 bytes below the image, which is why a load address of 0xFF is
            // refused; loading clears it to zero.
            EXPECT_EQ(file.getPsp(), load - 0x100);
            EXPECT_EQ(file.getFileSize(), c.bytes.size());
            EXPECT_TRUE(std::all_of(memory.data() + file.getPsp(), memory.data() + load,
                                    [](unsigned char b) { return b == 0; }));
            EXPECT_EQ(0,
                      std::memcmp(memory.data() + load, c.bytes.data() + 16, c.bytes.size() - 16));
            EXPECT_EQ(memory.data()[load + c.bytes.size() - 16], 0xAA); // nothing beyond
            EXPECT_EQ(memory.data()[file.getPsp() - 1], 0xAA);          // nothing below
        } else {
            // Written as try and catch because the reason carried by the exception is checked too.
            try {
                file.loadToMemory(memory);
                ADD_FAILURE() << "loaded";
            } catch (const ExfFileInvalidException& e) {
                EXPECT_FALSE(e.getReason().empty());
            }
            // A refused file must leave the previous program whole, so all checks have to come
            // before the first write.
            EXPECT_TRUE(std::all_of(memory.data(), memory.data() + Memory::size,
                                    [](unsigned char b) { return b == 0xAA; }));
        }
    }
}

TEST(ExfFile, WhatIsNotARegularFileIsRefusedAtOnce) {
    TempDir dir;
    EXPECT_THROW(ExfFile(dir.path("missing.exf").c_str()), ExfFileNotFoundException);
    EXPECT_THROW(ExfFile(dir.mkdir("folder.exf").c_str()), ExfFileInvalidException);
    const std::string fifo = dir.path("pipe.exf");
    // A pipe without a writer would block an ordinary open for reading, so the file type has to be
    // found out without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(ExfFile(fifo.c_str()), ExfFileInvalidException); // and does not block
    EXPECT_THROW(ExfFile("/dev/zero"), ExfFileInvalidException);
    // A name of 4000 characters is longer than file systems allow, so it counts as not found.
    const std::string longPath = "/" + std::string(4000, 'a') + ".exf";
    EXPECT_THROW(ExfFile(longPath.c_str()), ExfFileNotFoundException);
}

TEST(ExfFile, AFileTooLargeForMemoryIsReadOnlyUpToTheLimit) {
    TempDir dir;
    // The load address is the lowest one allowed, so size alone is the ground for refusal. The
    // constructor still accepts the file.
    const std::string path = dir.write("big.exf", exf(0x100, 0x100, Memory::size * 2));
    ExfFile file(path.c_str());
    Memory memory;
    EXPECT_THROW(file.loadToMemory(memory), ExfFileInvalidException);
}

TEST(ExfFile, HeaderFieldsAndIcons) {
    TempDir dir;
    // Offsets here count from the image, not from the file. Icons are stored by column, with bit 0
    // at the top. The large icon's 9 rows need two bands of 8 rows, 3 bytes each, so it fills
    // bytes 34 to 39, the last of the 40.
    std::string image(40, '\0');
    image[6] = 0x01;  // mini icon column 0: top row
    image[17] = 0x0F; // mini icon column 11: rows 0-3
    image[30] = 3;    // large icon 3 x 9
    image[32] = 9;
    image[34] = static_cast<char>(0x81); // column 0: rows 0 and 7
    image[37] = 0x01;                    // second band, column 0: row 8
    const std::string bytes = le32(0x2000) + le32(0x2010) + std::string(8, 'x') + image;
    const std::string path = dir.write("icons.exf", bytes);
    ExfFile file(path.c_str());
    EXPECT_EQ(file.getLoadAddressFromFile(), 0x2000u);
    EXPECT_EQ(file.getPCAddressFromFile(), 0x2010u);
    // Reading at 53 of 56 bytes leaves only 3 of the 4 needed.
    EXPECT_THROW(file.getUnsignedLong(static_cast<long>(bytes.size()) - 3),
                 ExfFileInvalidException);
    Memory memory;
    file.loadToMemory(memory);
    EXPECT_EQ(file.getPc(), 0x2010u);
    unsigned char mini[144] = {};
    file.getMiniIcon(memory, mini);
    EXPECT_EQ(mini[0], 1);
    EXPECT_EQ(mini[1], 0);
    // The output has one byte per dot, row by row: 0x0F in column 11 sets rows 0 to 3, so row 3 is
    // set and row 4 is not.
    EXPECT_EQ(mini[3 * 12 + 11], 1);
    EXPECT_EQ(mini[4 * 12 + 11], 0);
    unsigned char large[27] = {};
    int w = 0;
    int h = 0;
    ASSERT_TRUE(file.getLargeIcon(memory, large, &w, &h, 16));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 9);
    EXPECT_EQ(large[0], 1);
    EXPECT_EQ(large[7 * 3], 1);
    EXPECT_EQ(large[8 * 3], 1);
    EXPECT_EQ(large[1], 0);
    // The last argument limits the size: 9 rows fit into 16 but not into 8.
    EXPECT_FALSE(file.getLargeIcon(memory, large, &w, &h, 8)); // larger than the caller's room
}

} // namespace
