/*
 * Feeds small association files to the loader and looks up what came of each. Line syntax is
 * covered by one parameterized test: it writes a row's text to a temporary folder, loads it and
 * asks for the row's extension. Two further tests cover several definitions of the same extension,
 * and a file that is absent.
 */
#include "filer/marloini.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

struct LineCase {
    const char* name;
    // A std::string rather than a C string, because some rows hold NUL characters, which the s
    // suffix of their literals keeps.
    std::string content;    // the whole association file
    const char* ext;        // looked up
    const char* executable; // expected answer, null for none
};

// GoogleTest finds this through the argument's type and then prints the name in place of the raw
// bytes of the case.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class MarloIniLine : public testing::TestWithParam<LineCase> {};

TEST_P(MarloIniLine, DefinesOrIgnores) {
    const LineCase& c = GetParam();
    TempDir dir;
    ASSERT_FALSE(dir.root().empty());
    MarloIni ini;
    ini.load(dir.write("velmo.ini", c.content).c_str());
    const char* found = ini.getExecutableFileNameByExt(c.ext);
    if (c.executable == nullptr) {
        EXPECT_EQ(found, nullptr) << found;
        // A refused line may not leave an entry under another extension either, so the whole list
        // has to be empty. In the overlong row this shows that the tail "*.dat b:\d.exf" is not
        // taken as a line of its own.
        EXPECT_EQ(ini.getExtList()->getExtListString(), "");
    } else {
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(std::string(found), c.executable);
    }
}

// Global because a row keeps its c_str() pointer, which must stay valid while the tests run.
const std::string longPath(1017, 'x'); // "*.txt " + 1017 = 1023 characters

// The accepted form is '*', '.', three characters and one blank; further blanks and tabs are
// skipped. A line with the blank but no path defines an empty string, while one without the blank
// defines nothing and gives null.
INSTANTIATE_TEST_SUITE_P(
    Lines, MarloIniLine,
    testing::Values(
        LineCase{"Plain", "*.txt b:\\bin\\view.exf\n", "txt", "b:\\bin\\view.exf"},
        LineCase{"CapitalsInFileAndLookup", "*.TXT b:\\v.exf\n", "tXt", "b:\\v.exf"},
        LineCase{"NoFinalNewline", "*.txt b:\\v.exf", "txt", "b:\\v.exf"},
        LineCase{"CrLfRemoved", "*.txt b:\\v.exf\r\n", "txt", "b:\\v.exf"},
        LineCase{"TrailingBlanksKept", "*.txt b:\\v.exf  \n", "txt", "b:\\v.exf  "},
        LineCase{"InnerBlankKept", "*.txt b:\\my app\\v.exf\n", "txt", "b:\\my app\\v.exf"},
        LineCase{"WhiteRunSkipped", "*.txt \t  \tb:\\v.exf\n", "txt", "b:\\v.exf"},
        LineCase{"NothingAfterBlank", "*.txt \n", "txt", ""},
        LineCase{"BlanksOnlyAfterExt", "*.txt   \r\n", "txt", ""},
        LineCase{"TwoCharacterExt", "*.tx b:\\v.exf\n", "tx", nullptr},
        LineCase{"FourCharacterExt", "*.text b:\\v.exf\n", "text", nullptr},
        LineCase{"TabInsteadOfBlank", "*.txt\tb:\\v.exf\n", "txt", nullptr},
        LineCase{"TabThenLaterBlank", "*.txt\tb:\\a b.exf\n", "txt", nullptr},
        LineCase{"NoBlank", "*.txt\n", "txt", nullptr},
        LineCase{"Comment", "#.txt b:\\v.exf\n", "txt", nullptr},
        LineCase{"NoStar", "x.txt b:\\v.exf\n", "txt", nullptr},
        LineCase{"NoDot", "*xtxt b:\\v.exf\n", "txt", nullptr},
        LineCase{"LeadingBlank", " *.txt b:\\v.exf\n", "txt", nullptr},
        LineCase{"BlankLine", "\n\n", "txt", nullptr},
        LineCase{"LongestLine", "*.txt " + longPath + "\n", "txt", longPath.c_str()},
        LineCase{"OverlongLineIgnoredWhole", "*.txt " + longPath + "y*.dat b:\\d.exf\n", "txt",
                 nullptr},
        // Found by fuzz_association: a NUL ends the line; it cut the extension
        // to "t", and left an executable ending in a carriage return.
        LineCase{"NulInExt", "*.t\0t b:\\v.exf\n"s, "t", nullptr},
        LineCase{"NulAfterCarriageReturn", "*.dat b:\\v.exf\r\0\0junk\n"s, "dat", "b:\\v.exf"},
        LineCase{"NulInExecutable", "*.dat b:\\v\0.exf\n"s, "dat", "b:\\v"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(MarloIni, FirstDefinitionWinsWhateverTheCase) {
    TempDir dir;
    MarloIni ini;
    ini.load(dir.write("velmo.ini", "# viewers\n*.TXT b:\\first.exf\n*.txt b:\\second.exf\n"
                                    "*.bmp b:\\paint.exf\n")
                 .c_str());
    // "*.TXT" and "*.txt" name the same extension, so the later line is dropped and the list has
    // txt once.
    EXPECT_STREQ(ini.getExecutableFileNameByExt("txt"), "b:\\first.exf");
    EXPECT_STREQ(ini.getExecutableFileNameByExt("BMP"), "b:\\paint.exf");
    EXPECT_EQ(ini.getExtList()->getExtListString(), "bmp,txt,");
}

TEST(MarloIni, MissingFileLeavesTableUnchanged) {
    TempDir dir;
    MarloIni ini;
    // This entry shows that a failed load does not clear what the table already held.
    ini.add("exf", "b:\\a.exf");
    ini.load((dir.root() + "/absent.ini").c_str());
    EXPECT_STREQ(ini.getExecutableFileNameByExt("exf"), "b:\\a.exf");
    EXPECT_EQ(ini.getExtList()->getExtListString(), "exf,");
}

} // namespace
