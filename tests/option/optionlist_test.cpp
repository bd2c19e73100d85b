/*
 * Tests OptionList, a store of key and value texts, and the file format it reads and writes. load
 * cuts a file into lines of at most 511 characters, skips comments and lines without '=', splits
 * the rest at the first '=' and trims both sides. Adding does not replace a value, so the first
 * occurrence of a key in a file wins. save writes the pairs sorted by key in a form that load
 * turns back into the same list, which the last suite checks by saving twice.
 */
#include "option/optionlist.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

TEST(OptionListTest, FirstAdditionWinsAndSetDoesNotAdd) {
    OptionList list;
    list.addOption("a", "1");
    // addOption leaves a present key alone, and setOptionValue is its opposite: it changes a
    // present key and ignores an absent one.
    list.addOption("a", "2");
    EXPECT_STREQ(list.getOptionValue("a"), "1");

    list.setOptionValue("a", "3");
    EXPECT_STREQ(list.getOptionValue("a"), "3");
    list.setOptionValue("b", "4");
    EXPECT_EQ(list.getOptionValue("b"), nullptr);
    EXPECT_EQ(list.getOptionValue("A"), nullptr); // keys are case-sensitive
}

TEST(OptionListTest, MissingFileOrDirectoryCannotBeRead) {
    TempDir dir;
    OptionList list;
    // Both calls report failure at this level, while Option::load and Option::save answer true in
    // the same situations.
    EXPECT_FALSE(list.load(dir.path("absent.cfg").c_str()));
    EXPECT_FALSE(list.save(dir.path("no/such/dir.cfg").c_str()));
}

// Each case: file bytes, then the key/value pairs the list must hold afterwards (nullptr value:
// the key must be absent).
struct LineCase {
    const char* name;
    std::string bytes;
    // The value is a pointer so that nullptr can mean an absent key, as distinct from an empty
    // text. It does not own its text, so what it points to must outlive the cases.
    std::vector<std::pair<std::string, const char*>> expect;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionListLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(OptionListLines, Reads) {
    const LineCase& c = GetParam();
    TempDir dir;
    OptionList list;
    ASSERT_TRUE(list.load(dir.write("option.cfg", c.bytes).c_str()));
    for (const auto& [key, value] : c.expect) {
        if (value == nullptr) {
            EXPECT_EQ(list.getOptionValue(key.c_str()), nullptr) << "key \"" << key << '"';
        } else {
            // Has to stop the test on null, because building a std::string from a null pointer is
            // undefined.
            ASSERT_NE(list.getOptionValue(key.c_str()), nullptr) << "key \"" << key << '"';
            EXPECT_EQ(std::string(list.getOptionValue(key.c_str())), value) << "key " << key;
        }
    }
}

// The key and '=' take 18 characters, and 18 + 493 is 511. The string has a name because the case
// keeps its c_str() pointer, which a temporary would leave dangling.
const std::string longValue(493, 'a'); // "Common.Misc.Sound=" + this fills a 511-byte piece

// Three cases turn on where text ends. The long comment is '#' plus 510 characters, a full piece,
// so what follows is no longer a comment and sets the expansion to 5. In NulEndsThePiece the first
// value is 4, and the second line loses its '=' behind the NUL and is skipped. A line that begins
// with a NUL counts as empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionListLines,
    ::testing::Values(
        LineCase{"BlanksTrimmed",
                 "  Common.Speed.CpuSpeed   =   50 \n",
                 {{"Common.Speed.CpuSpeed", "50"}}},
        LineCase{"AllSixWhiteSpaces",
                 "\t\v\f\r Common.Speed.CpuSpeed\r\t= \f\v50\r\n",
                 {{"Common.Speed.CpuSpeed", "50"}}},
        LineCase{"InnerBlanksKept", "a b = c  d \n", {{"a b", "c  d"}}},
        LineCase{"CommentOnlyInFirstColumn",
                 "#Common.Speed.CpuSpeed=50\n  #Common.Misc.Sound=true\n",
                 {{"#Common.Speed.CpuSpeed", nullptr},
                  {"Common.Speed.CpuSpeed", nullptr},
                  {"#Common.Misc.Sound", "true"}}},
        LineCase{"LinesWithoutEqualSkipped",
                 "Common.Misc.Sound true\n\n   \nk=v\n",
                 {{"k", "v"}, {"Common.Misc.Sound true", nullptr}}},
        LineCase{"SplitAtFirstEqual",
                 "Common.Directory.RootDirectory = /a=b = c\n",
                 {{"Common.Directory.RootDirectory", "/a=b = c"}}},
        LineCase{"EmptyKeyAndValue", "=5\nk=\nj=   \n", {{"", "5"}, {"k", ""}, {"j", ""}}},
        LineCase{"FirstOccurrenceWins", "k=1\nk = 2\n", {{"k", "1"}}},
        LineCase{"NoFinalLineEnd", "a=1\nk=last", {{"a", "1"}, {"k", "last"}}},
        LineCase{"CrLfLineEnds", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        // A line longer than 511 characters comes in pieces, each read as a line.
        LineCase{"LongLineInPieces",
                 "Common.Misc.Sound=" + longValue + "Common.Speed.CpuSpeed=77\n",
                 {{"Common.Misc.Sound", longValue.c_str()}, {"Common.Speed.CpuSpeed", "77"}}},
        LineCase{"LongCommentInPieces",
                 "#" + std::string(510, 'x') + "Common.LCD.Expansion=5\n",
                 {{"Common.LCD.Expansion", "5"}}},
        // A NUL ends the text of its piece; the line end still ends the piece.
        LineCase{"NulEndsThePiece",
                 "Common.Speed.CpuSpeed=4\0 5\nCommon.LCD.Expansion\0=7\nb=2\n"s,
                 {{"Common.Speed.CpuSpeed", "4"}, {"Common.LCD.Expansion", nullptr}, {"b", "2"}}},
        LineCase{"NulAtLineStart", "\0a=1\nb=2"s, {{"a", nullptr}, {"b", "2"}}},
        LineCase{"HighBytesKept", "\xff\xfe=\x80\x81\n", {{"\xff\xfe", "\x80\x81"}}},
        LineCase{"EmptyFile", "", {{"", nullptr}}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(OptionListTest, SaveWritesSortedPairs) {
    TempDir dir;
    OptionList list;
    list.addOption("b", "2");
    list.addOption("B", "x=y");
    list.addOption("a.b", "");
    list.addOption("a", "1");
    const std::string path = dir.path("out.cfg");
    ASSERT_TRUE(list.save(path.c_str()));
    // Order is by byte value: B (0x42) comes before a (0x61), and a comes before a.b as its
    // prefix.
    EXPECT_EQ(TempDir::read(path), "B=x=y\na=1\na.b=\nb=2\n");

    OptionList again;
    ASSERT_TRUE(again.load(path.c_str()));
    EXPECT_STREQ(again.getOptionValue("B"), "x=y");
    EXPECT_STREQ(again.getOptionValue("a.b"), "");
}

// Each case: file bytes, the file save writes after loading them, and loading that file
// gives the same list again.
struct SaveCase {
    const char* name;
    std::string bytes;
    std::string saved;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionListSaves : public ::testing::TestWithParam<SaveCase> {};

TEST_P(OptionListSaves, LoadsBackTheSameList) {
    const SaveCase& c = GetParam();
    TempDir dir;
    OptionList list;
    ASSERT_TRUE(list.load(dir.write("option.cfg", c.bytes).c_str()));
    const std::string path = dir.path("saved.cfg");
    ASSERT_TRUE(list.save(path.c_str()));
    EXPECT_EQ(TempDir::read(path), c.saved);

    OptionList again;
    ASSERT_TRUE(again.load(path.c_str()));
    const std::string resaved = dir.path("resaved.cfg");
    ASSERT_TRUE(again.save(resaved.c_str()));
    EXPECT_EQ(TempDir::read(resaved), c.saved);
}

// save writes one blank before a key that starts with '#'. The first column is then not '#', and
// load trims the blank again, so the key comes back as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionListSaves,
    ::testing::Values(
        SaveCase{"SortedAndTrimmed", "b = 2\nB=x=y\n a.b=\na=1\n", "B=x=y\na=1\na.b=\nb=2\n"},
        SaveCase{"EmptyKey", "=5\n", "=5\n"},
        SaveCase{"HighBytes", "\xff\xfe=\x80\x81\n", "\xff\xfe=\x80\x81\n"},
        // Found by fuzz_option: "#" after blanks is a key, which must not come back a comment.
        SaveCase{"KeyStartingWithHash", "\f\f#=\n  #Common.Misc.Sound=true\n",
                 " #=\n #Common.Misc.Sound=true\n"},
        SaveCase{"CommentStaysOut", "#k=1\nk=2\n", "k=2\n"}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

} // namespace
