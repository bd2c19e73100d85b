#include "directory/codingascii.h"
#include "directory/codingshiftjis.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The Shift-JIS character 0x95 0x5C, whose trail byte is a backslash, then abc\def.
const char* const table = "\x95\x5C"
                          "abc\\def";

TEST(Coding, SearchSkipsTrailBytesOnlyInShiftJis) {
    const CodingAscii ascii(table);
    const CodingShiftJis sjis(table);
    EXPECT_EQ(ascii.searchForward(0, '\\'), 1);
    EXPECT_EQ(sjis.searchForward(0, '\\'), 5);
    EXPECT_EQ(ascii.searchReverse('\\'), 5);
    EXPECT_EQ(sjis.searchReverse('\\'), 5);
    EXPECT_EQ(ascii.searchForward(2, '\\'), 5);
    EXPECT_EQ(sjis.searchForward(6, '\\'), -1);
    EXPECT_EQ(sjis.searchForward(9, 'f'), -1); // start at the end
    EXPECT_EQ(sjis.searchForward(50, 'f'), -1);
    EXPECT_EQ(sjis.searchReverse('x'), -1);
    // A trail byte is never a match, even when it equals the searched character.
    EXPECT_EQ(CodingShiftJis("\x82\x61"
                             "a")
                  .searchForward(0, 'a'),
              2);
    EXPECT_EQ(CodingShiftJis("\x82\x61").searchReverse('a'), -1);
}

TEST(Coding, SearchStopsAtEndAfterLoneLeadByte) {
    const CodingShiftJis sjis("ab\x95");
    EXPECT_EQ(sjis.searchForward(0, '\0'), -1);
    EXPECT_EQ(sjis.searchForward(2, 'x'), -1);
    EXPECT_EQ(sjis.searchReverse('\x95'), 2); // a lone lead byte is a single-byte character
    EXPECT_EQ(CodingShiftJis("").searchForward(0, 'a'), -1);
    EXPECT_EQ(CodingAscii("").searchReverse('a'), -1);
}

TEST(Coding, ReplaceCharacterKeepsDoubleByteCharacters) {
    CodingShiftJis sjis(table);
    sjis.replaceCharacter('\\', '/');
    EXPECT_EQ(sjis.toString(), "\x95\x5C"
                               "abc/def");
    CodingAscii ascii(table);
    ascii.replaceCharacter('\\', '/');
    EXPECT_EQ(ascii.toString(), "\x95/abc/def");
    CodingShiftJis tail("x\x95");
    tail.replaceCharacter('\x95', 'y'); // lone lead byte: replaced as a single byte
    EXPECT_EQ(tail.toString(), "xy");
}

TEST(Coding, SubStringIsClampedToTheText) {
    const std::unique_ptr<CodingBase> coding = std::make_unique<CodingShiftJis>(table);
    EXPECT_EQ(coding->subString(0, 2), "\x95\x5C");
    EXPECT_EQ(coding->subString(2, 5), "abc");
    EXPECT_EQ(coding->subString(6, -1), "def");
    EXPECT_EQ(coding->subString(6, 100), "def");
    EXPECT_EQ(coding->subString(-4, 1), "\x95");
    EXPECT_EQ(coding->subString(7, 3), "");
    EXPECT_EQ(coding->subString(20, -1), "");
}

} // namespace
