/*
 * Checks the Shift-JIS helpers from single bytes up to whole strings. The lead and trail classes
 * come first, then checkChar, which reads one character at the start of a text, and last the
 * conversion to EUC, where a pair has to be recognised before it can be mapped.
 */
#include "directory/cessjis.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CesSjis, ByteClassesAtTheirBorders) {
    struct Case {
        unsigned char byte;
        bool lead;
        bool trail;
    };
    // Lead bytes are 0x81-0x9F and 0xE0-0xFC, trail bytes 0x40-0x7E and 0x80-0xFC. The backslash
    // 0x5C is a valid trail byte.
    const Case cases[] = {{0x3F, false, false}, {0x40, false, true},  {0x5C, false, true},
                          {0x7E, false, true},  {0x7F, false, false}, {0x80, false, true},
                          {0x81, true, true},   {0x9F, true, true},   {0xA0, false, true},
                          {0xDF, false, true},  {0xE0, true, true},   {0xFC, true, true},
                          {0xFD, false, false}, {0x00, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(CesSjis::isShiftJis1(c.byte), c.lead) << std::hex << int(c.byte);
        EXPECT_EQ(CesSjis::isShiftJis2(c.byte), c.trail) << std::hex << int(c.byte);
    }
}

TEST(CesSjis, CheckCharCountsAndCodes) {
    struct Case {
        const char* text;
        int count;
        unsigned short code;
    };
    // The empty string also counts 1, with code 0, so a loop advancing by the count must test for
    // the terminator itself.
    const Case cases[] = {
        {"\x82\xA0", 2, 0x82A0}, {"\x95\x5C", 2, 0x955C},
        {"\xE0\x40", 2, 0xE040}, {"\x82", 1, 0x82}, // lead byte before the terminator
        {"\x82\x7F", 1, 0x82},                      // lead byte before a non-trail byte
        {"\x82\x20", 1, 0x82},   {"A", 1, 0x41},
        {"\xB1", 1, 0xB1},       {"", 1, 0},
    };
    for (const Case& c : cases) {
        // No case expects this value, so a code left unwritten shows.
        unsigned short code = 0xFFFF;
        EXPECT_EQ(CesSjis::checkChar(c.text), c.count) << c.text;
        EXPECT_EQ(CesSjis::checkChar(c.text, &code), c.count) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
}

TEST(CesSjis, ConvToEuc) {
    struct Case {
        std::string sjis;
        std::string euc;
    };
    // For 0x95 0x5C the lead gives (0x95 - 0x81) * 2 + 0xA1 = 0xC9 and the trail 0x5C + 0x61 =
    // 0xBD.
    const Case cases[] = {
        {"A\xB1", "A\x8E\xB1"},                           // half-width katakana gains 0x8E
        {"\xA1\xDF\xA0\xE0", "\x8E\xA1\x8E\xDF\xA0\xE0"}, // only 0xA1-0xDF do
        {"\x82\xA0", "\xA4\xA2"},
        {"\xE0\x40", "\xDF\xA1"},
        {"\x88\x9F", "\xB0\xA1"}, // s1 <= 0x9F, s2 > 0x9E
        {"\x81\x40", "\xA1\xA1"},
        {"\x95\x5C", "\xC9\xBD"},
        {"\x98\x9F", "\xD0\xA1"},
        {"\xEA\xA4", "\xF4\xA6"}, // s1 >= 0xE0, s2 > 0x9E
        {"\x83\x7E", "\xA5\xDF"}, // s2 <= 0x7E
        {"\x83\x80", "\xA5\xE0"}, // 0x80 <= s2 <= 0x9E
        {"a\\b\x82", "a\\b\x82"}, // lone lead byte at the end is copied
        {"", ""},
    };
    for (const Case& c : cases) {
        // Old content must be replaced, also when the input is empty.
        std::string euc = "stale";
        EXPECT_EQ(CesSjis::convToEuc(c.sjis.c_str(), euc), 0);
        EXPECT_EQ(euc, c.euc) << c.sjis;
    }
}

} // namespace
