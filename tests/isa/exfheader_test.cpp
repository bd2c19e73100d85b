/*
 * Checks the 16-byte program header in front of an image: how it is laid out in bytes, how it is
 * read back, and which headers are refused for loading. Writing and reading are tested as
 * inverses, then a table runs problem() over the limits of its rules. The file size passed there
 * includes the header, so the image is the file size less 16.
 */
#include "isa/exfheader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ExfHeader, WritesLittleEndianWordsThenEightZeroBytes) {
    std::vector<uint8_t> out{0xAA}; // appended, what is there stays
    ExfHeader{0x012345, 0x0189AB}.write(out);
    const std::vector<uint8_t> expected{0xAA, 0x45, 0x23, 0x01, 0x00, 0xAB, 0x89, 0x01, 0x00,
                                        0,    0,    0,    0,    0,    0,    0,    0};
    EXPECT_EQ(out, expected);

    // Skips the 0xAA that was there before; the span still holds exactly one header.
    const auto back = ExfHeader::read(std::span(out).subspan(1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->loadAddress, 0x012345u);
    EXPECT_EQ(back->entry, 0x0189ABu);
}

TEST(ExfHeader, ReadNeedsAWholeHeader) {
    const std::vector<uint8_t> bytes(ExfHeader::size - 1, 0xFF);
    EXPECT_FALSE(ExfHeader::read(bytes));
    EXPECT_FALSE(ExfHeader::read({}));
    const std::vector<uint8_t> high{0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0x80,
                                    9,    9,    9,    9,    9,    9, 9, 9};
    const auto header = ExfHeader::read(high);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->loadAddress, 0xFFFFFFFFu); // no sign extension
    EXPECT_EQ(header->entry, 0x80000080u);
}

TEST(ExfHeader, ProblemNamesTheFirstRuleBroken) {
    constexpr uint64_t h = ExfHeader::size;
    struct Case {
        const char* name;
        ExfHeader header;
        uint64_t fileSize;
        const char* problem; // nullptr: loads
    };
    const char* const fit = "the image does not fit in device memory";
    const char* const psp = "the load address leaves no room for the PSP";
    const char* const entry = "the entry point lies outside the image";
    // The image end is load address plus file size less 16: 0x11F000 + 0xFF0 = 0x11FFF0 still
    // fits, one byte more does not. For 0xFFFFFFFF plus one byte a 32-bit sum would wrap to 0 and
    // seem to fit.
    const Case cases[] = {
        {"plain", {0x1000, 0x1000}, h + 64, nullptr},
        {"entry at the last byte", {0x1000, 0x103F}, h + 64, nullptr},
        {"lowest load address", {0x100, 0x100}, h + 1, nullptr},
        {"file ends at the end of memory", {0x11F000, 0x11F000}, 0x1000, nullptr},
        {"one byte over", {0x11F000, 0x11F000}, 0x1001, fit},
        {"huge load address", {0xFFFFFFFF, 0xFFFFFFFF}, h + 1, fit},
        {"no room for the PSP", {0xFF, 0xFF}, h + 1, psp},
        {"entry below the image", {0x1000, 0xFFF}, h + 64, entry},
        {"entry one past the image", {0x1000, 0x1040}, h + 64, entry},
        {"no image at all", {0x1000, 0x1000}, h, entry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* got = c.header.problem(c.fileSize);
        if (c.problem == nullptr) {
            EXPECT_EQ(got, nullptr) << got;
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, c.problem);
        }
    }
    EXPECT_EQ((ExfHeader{0x1000, 0}.imageEnd(h + 64)), 0x1040u);
    // A file shorter than the header counts as an empty image; 3 - 16 in unsigned arithmetic would
    // wrap to a huge end.
    EXPECT_EQ((ExfHeader{0x1000, 0}.imageEnd(3)), 0x1000u);
}

} // namespace
