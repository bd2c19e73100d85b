/*
 * Checks how a file name leads to the program that opens it, through two association tables. The
 * name is cut to its extension, upper and lower case are treated alike, and the user table is
 * asked before the second one. The same tables also yield one merged, sorted list of extensions.
 * They are filled with add() and handed over by pointer, so no association file is read here.
 */
#include "filer/filerinimgr.h"

#include "filer/extlist.h"
#include "filer/marloini.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FileCase {
    const char* filename;
    const char* executable; // null: no association
};

class FilerIniMgrLookup : public testing::TestWithParam<FileCase> {};

TEST_P(FilerIniMgrLookup, TakesTextAfterLastDot) {
    MarloIni user;
    user.add("TXT", "b:\\view.exf");
    user.add("mid", "b:\\play.exf");
    MarloIni second;
    second.add("mid", "b:\\other.exf");
    second.add("bmp", "b:\\paint.exf");
    // The second table is the first argument and the user table the last; swapped, song.mid would
    // give other.exf.
    const FilerIniMgr mgr(&second, &user);
    const char* found = mgr.getExecutableFileName(GetParam().filename);
    if (GetParam().executable == nullptr) {
        EXPECT_EQ(found, nullptr) << found;
    } else {
        EXPECT_STREQ(found, GetParam().executable);
    }
}

// The whole extension has to be equal, so neither "tx" nor "text" finds the entry for "txt". A
// name that ends in its dot has an empty extension, which matches nothing here.
INSTANTIATE_TEST_SUITE_P(
    Names, FilerIniMgrLookup,
    testing::Values(FileCase{"/home/u/root/readme.txt", "b:\\view.exf"},
                    FileCase{"/home/u/root/README.TXT", "b:\\view.exf"},
                    FileCase{"notes.old.Txt", "b:\\view.exf"},
                    FileCase{"song.mid", "b:\\play.exf"},  // user table first
                    FileCase{"pic.bmp", "b:\\paint.exf"},  // then the second table
                    FileCase{"/home/u/a.b/file", nullptr}, // the dot of a directory name
                    FileCase{"/home/u/readme", nullptr},   // no dot at all
                    FileCase{"archive.tx", nullptr}, FileCase{"archive.text", nullptr},
                    FileCase{"trailing.", nullptr}));

TEST(FilerIniMgr, NoTablesAnswerNothing) {
    const FilerIniMgr mgr(nullptr, nullptr);
    EXPECT_EQ(mgr.getExecutableFileName("a.txt"), nullptr);
    EXPECT_EQ(mgr.getExtList(), "");
}

// txt is in both tables in different case and still comes out once. A null table is simply left
// out.
TEST(FilerIniMgr, ExtListMergesBothTablesSorted) {
    MarloIni user;
    user.add("txt", "b:\\v.exf");
    user.add("exf", "b:\\x.exf");
    MarloIni second;
    second.add("TXT", "b:\\w.exf");
    second.add("bmp", "b:\\p.exf");
    EXPECT_EQ(FilerIniMgr(&second, &user).getExtList(), "bmp,exf,txt,");
    EXPECT_EQ(FilerIniMgr(nullptr, &user).getExtList(), "exf,txt,");
}

TEST(FilerIniBase, NormalizeExtLowersAsciiCapitalsOnly) {
    EXPECT_EQ(FilerIniBase::normalizeExt("TxT"), "txt");
    // '@' and '[' stand just before 'A' and just after 'Z', so they catch a range that is off by
    // one; the bytes above 0x7F must pass unchanged.
    EXPECT_EQ(FilerIniBase::normalizeExt("A@Z[\x82\xA0"), "a@z[\x82\xA0");
    EXPECT_EQ(FilerIniBase::normalizeExt(""), "");
}

TEST(FilerIniBase, VeryLongExtensionIsLookedUpWithoutHarm) {
    MarloIni ini;
    ini.add("txt", "b:\\v.exf");
    const std::string longExt(5000, 'T');
    EXPECT_EQ(ini.getExecutableFileNameByExt(longExt.c_str()), nullptr);
    const std::string longName = "file." + longExt;
    EXPECT_EQ(FilerIniMgr(nullptr, &ini).getExecutableFileName(longName.c_str()), nullptr);
}

TEST(ExtList, SortedSetWithTrailingCommas) {
    ExtList list;
    EXPECT_EQ(list.getExtListString(), "");
    list.add("txt");
    list.add("exf");
    list.add("txt");
    EXPECT_EQ(list.getExtListString(), "exf,txt,");
    ExtList other;
    other.add("bmp");
    other.add("exf");
    list.add(&other);
    // The cast picks the overload that takes a list, as add() also takes text; a null list adds
    // nothing.
    list.add(static_cast<const ExtList*>(nullptr));
    EXPECT_EQ(list.getExtListString(), "bmp,exf,txt,");
    EXPECT_EQ(other.getExtListString(), "bmp,exf,");
}

} // namespace
