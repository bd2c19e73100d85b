/*
 * Checks the two path flavours behind Directory: drive letters and backslashes for DOS, slashes
 * for the Unix host. Both keep a current path as a stack of components, which setdir and chdir
 * change, getdir prints, and getRestPath uses as a root that a path must not leave. The shared
 * parts, splitting off the file name and creating a directory or a coding, are tried on both
 * flavours to show where they differ. The last test uses a real temporary directory; the others
 * work on text alone.
 */
#include "base/throwable.h"
#include "directory/dirstacksjis.h"
#include "directory/dosdirectory.h"
#include "directory/unixdirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Told apart from "", which is a valid rest: the path names the root itself.
const char* const refused = nullptr;

struct RestCase {
    const char* path;
    const char* rest; // refused: DirectoryException
};

// The null marker is tested before c.rest is compared as a string, since a std::string must not be
// compared with a null pointer. After a refusal the content of rest is left unchecked.
void expectRest(const Directory& dir, const RestCase& c) {
    std::string rest = "stale";
    if (c.rest == refused) {
        EXPECT_THROW(dir.getRestPath(c.path, rest), DirectoryException) << c.path;
    } else {
        EXPECT_NO_THROW(dir.getRestPath(c.path, rest)) << c.path;
        EXPECT_EQ(rest, c.rest) << c.path;
    }
}

// Relative paths start at the root c:\x, absolute ones must lead through it: y\..\z gives \z, but
// \z is refused. The drive letter matches in either case, the component names only exactly.
TEST(DosDirectory, GetRestPath) {
    const DosDirectory dir("c:\\x");
    const RestCase cases[] = {
        {"\\x\\y", "\\y"},    {"d:\\x", refused},        {"\\z", refused},
        {"y\\..\\z", "\\z"},  {"C:\\x\\y", "\\y"},       {"c:\\x", ""},
        {"\\x\\..", refused}, {"\\x\\y\\..\\.", ""},     {"", ""},
        {"..\\y", refused},   {"a\\..\\..\\y", refused}, // a relative path climbing out
        {"\\X\\y", refused},  {"\\\\x\\\\y\\\\", "\\y"}, {"\x95\x5C\\a", "\\\x95\x5C\\a"},
    };
    for (const RestCase& c : cases) {
        expectRest(dir, c);
    }
    // Not set up (the root): every absolute path of the drive lies below it.
    const DosDirectory root("c:\\");
    expectRest(root, {"\\a\\..\\b", "\\b"});
    expectRest(root, {"c:\\", ""});
    expectRest(root, {"e:\\a", refused});
}

// Climbing above the root stops there, and the root prints without a backslash. A drive without a
// following backslash changes the drive alone: e:zz keeps \a\b and drops zz.
TEST(DosDirectory, ChdirAndGetdir) {
    struct Case {
        const char* path;
        const char* after; // getdir after chdir(path) from c:\a\b
    };
    const Case cases[] = {
        {"..\\..", "c:"},
        {"..\\..\\..", "c:"},
        {"\\x\\y", "c:\\x\\y"},
        {"d:\\q\\.", "d:\\q"},
        {"e:", "e:\\a\\b"},
        {"e:zz", "e:\\a\\b"},
        {"z", "c:\\a\\b\\z"},
        {"", "c:\\a\\b"},
        {".\\.", "c:\\a\\b"},
        {"\\", "c:"},
        {"c:\\", "c:"},
        {"..\\x\\.\\y", "c:\\a\\x\\y"},
        {"\x95\x5C\\..", "c:\\a\\b"},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, because chdir changes the current path.
        DosDirectory dir("c:\\a\\b");
        EXPECT_EQ(dir.chdir(c.path), 0);
        std::string now;
        EXPECT_EQ(dir.getdir(now), 0);
        EXPECT_EQ(now, c.after) << c.path;
    }
    // With no path given, the drive is c and the stack is empty.
    DosDirectory unset;
    std::string now;
    unset.getdir(now);
    EXPECT_EQ(now, "c:");
    unset.chdir("x\\y");
    unset.getdir(now);
    EXPECT_EQ(now, "c:\\x\\y");
}

// The path is resolved on the way in, so d:\a\..\b is held as d:\b.
TEST(DosDirectory, Setdir) {
    DosDirectory dir("d:\\a\\..\\b");
    std::string now;
    dir.getdir(now);
    EXPECT_EQ(now, "d:\\b");
    EXPECT_TRUE(dir.isSetupDirectory());
    dir.setdir("relative\\path"); // not a drive path: unchanged
    dir.getdir(now);
    EXPECT_EQ(now, "d:\\b");
    // Empties the path but keeps the drive d.
    dir.setdir("");
    EXPECT_FALSE(dir.isSetupDirectory());
    dir.getdir(now);
    EXPECT_EQ(now, "d:");
    dir.setdir("e:\\");
    EXPECT_FALSE(dir.isSetupDirectory()); // the root has no component
    dir.getdir(now);
    EXPECT_EQ(now, "e:");
}

TEST(DosDirectory, PathSyntax) {
    const DosDirectory dir("b:\\");
    EXPECT_EQ(dir.getPathDelimiter(), '\\');
    EXPECT_EQ(dir.getCodingSystem(), 2);
    // Absolute means a backslash at the start or right after the drive; q:x has a drive and is
    // still relative.
    EXPECT_TRUE(dir.isAbsoluteDirectory("\\x"));
    EXPECT_TRUE(dir.isAbsoluteDirectory("q:\\x"));
    EXPECT_FALSE(dir.isAbsoluteDirectory("q:x"));
    EXPECT_FALSE(dir.isAbsoluteDirectory("x\\y"));
    EXPECT_FALSE(dir.isAbsoluteDirectory(""));
    EXPECT_FALSE(dir.isAbsoluteDirectory("q"));
    EXPECT_TRUE(dir.isSameDriveLetter('B'));
    EXPECT_TRUE(dir.isSameDriveLetter('b'));
    EXPECT_FALSE(dir.isSameDriveLetter('c'));
    std::string text = "Mixed\x82\x41";
    // DOS names keep their case, unlike those of UnixDirectory.
    dir.caseConvertion(text);
    EXPECT_EQ(text, "Mixed\x82\x41");
}

// The last delimiter divides the path and belongs to neither part. In b:\a.exf that leaves b:,
// which would no longer be absolute, so DOS puts the backslash back and gives b:\.
TEST(Directory, SplitDirFile) {
    struct Case {
        const char* src;
        const char* dir;
        const char* file;
    };
    const DosDirectory dos("b:\\");
    const Case dosCases[] = {
        {"b:\\a.exf", "b:\\", "a.exf"},
        {"b:\\game\\a.exf", "b:\\game", "a.exf"},
        {"a.exf", "a.exf", "a.exf"},
        {"b:\\\x95\x5C\\f", "b:\\\x95\x5C", "f"},
        {"b:\\\x95\x5C", "b:\\", "\x95\x5C"},
        {"b:", "b:\\", "b:"}, // no delimiter: whole into both, and the bare drive gains '\'
        {"\\x", "", "x"},
        {"b:\\d\\", "b:\\d", ""},
    };
    for (const Case& c : dosCases) {
        std::string dir;
        std::string file;
        dos.splitDirFile(c.src, dir, file);
        EXPECT_EQ(dir, c.dir) << c.src;
        EXPECT_EQ(file, c.file) << c.src;
    }
    const UnixDirectory unix("/r");
    const Case unixCases[] = {
        {"/home/u/a.exf", "/home/u", "a.exf"}, {"/a", "", "a"},     {"a", "a", "a"},
        {"/d/\x95/f", "/d/\x95", "f"},         {"c:/x", "c:", "x"}, // no trailing '/' added for the
                                                                    // host
    };
    for (const Case& c : unixCases) {
        std::string dir;
        std::string file;
        unix.splitDirFile(c.src, dir, file);
        EXPECT_EQ(dir, c.dir) << c.src;
        EXPECT_EQ(file, c.file) << c.src;
    }
}

// The stack is handed over by unique_ptr. The new directory takes its path from the stack and only
// the drive from the object asked, so q:\x yields q:\a\b.
TEST(Directory, CreateDirectoryTakesTheStack) {
    const DosDirectory dos("q:\\x");
    auto made = dos.createDirectory(std::make_unique<DirStackSjis>("a\\b", '\\'));
    std::string now;
    made->getdir(now);
    EXPECT_EQ(now, "q:\\a\\b");
    const UnixDirectory unix("/x");
    made = unix.createDirectory(std::make_unique<DirStack>("a/b", '/'));
    made->getdir(now);
    EXPECT_EQ(now, "/a/b");
    EXPECT_EQ(made->getPathDelimiter(), '/');
}

// DOS steps over the trail byte at 1 and finds the real backslash at 2; the Unix coding compares
// single bytes and stops at 1.
TEST(Directory, CreateCodingFollowsCodingSystem) {
    const char* text = "\x95\x5C\\";
    const auto sjis = DosDirectory().createCoding(text);
    const auto bytes = UnixDirectory().createCoding(text);
    ASSERT_NE(sjis, nullptr);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(sjis->searchForward(0, '\\'), 2);
    EXPECT_EQ(bytes->searchForward(0, '\\'), 1);
}

// Whole components are compared, so /rr/a is not below /r. In an absolute path a .. above / is
// dropped and /../r/x gives /x, while a relative path that climbs above /r is refused.
TEST(UnixDirectory, GetRestPath) {
    const UnixDirectory dir("/r");
    const RestCase cases[] = {
        {"/r", ""},
        {"/r/a/../b", "/b"},
        {"/s", refused},
        {"/r/../s", refused},
        {"/rr/a", refused},
        {"/", refused},
        {"/../r/x", "/x"},
        {"//r//x//", "/x"},
        {"a/b", "/a/b"},
        {"../x", refused},
        {"a/../../x", refused},
        {"/R/x", refused}, // host names are case-sensitive
    };
    for (const RestCase& c : cases) {
        expectRest(dir, c);
    }
}

// Set up means that a component is left after resolving: /home/.. ends at the root and does not
// count. A root without a leading slash is taken from /.
TEST(UnixDirectory, SetdirChdirGetdir) {
    struct Case {
        const char* root;
        bool setUp;
        const char* dir; // getdir
    };
    const Case cases[] = {
        {"", false, "/"},
        {"/", false, "/"},
        {"/home/..", false, "/"},
        {"/.", false, "/"},
        {"/home/u/", true, "/home/u"},
        {"rel/x", true, "/rel/x"},
        {"/a/./b/../c", true, "/a/c"},
    };
    for (const Case& c : cases) {
        const UnixDirectory dir(c.root);
        EXPECT_EQ(dir.isSetupDirectory(), c.setUp) << c.root;
        std::string now;
        dir.getdir(now);
        EXPECT_EQ(now, c.dir) << c.root;
    }
    UnixDirectory dir("/a/b");
    std::string now;
    dir.chdir("../c/./d");
    dir.getdir(now);
    EXPECT_EQ(now, "/a/c/d");
    // An absolute path replaces the current one: x is pushed, the first .. removes it, the second
    // finds nothing to remove, and y remains.
    dir.chdir("/x/../../y");
    dir.getdir(now);
    EXPECT_EQ(now, "/y");
    UnixDirectory empty;
    empty.chdir("p/q");
    empty.getdir(now);
    EXPECT_EQ(now, "/p/q");
}

// Double-byte characters are stepped over here, although this class's coding searches byte by
// byte. The characters @ and [ are the neighbours of A and Z and must stay.
TEST(UnixDirectory, CaseConvertionLowersSingleByteCapitalsOnly) {
    const UnixDirectory dir("/r");
    std::string text = "/Game/SAVE.Dat\x95\x5C\x82\x41[@]Z\x81";
    dir.caseConvertion(text);
    // The trail byte 0x41 of 0x82 0x41 stays; a lead byte before the end is a single byte.
    EXPECT_EQ(text, "/game/save.dat\x95\x5C\x82\x41[@]z\x81");
    EXPECT_TRUE(dir.isAbsoluteDirectory("/x"));
    EXPECT_FALSE(dir.isAbsoluteDirectory("x/y"));
    EXPECT_EQ(dir.getCodingSystem(), 3);
}

TEST(UnixDirectory, IsExistentDirectory) {
    // A writable array, because mkdtemp puts the generated name in place of the X characters.
    char name[] = "/tmp/velmo-dir-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const std::string base = name;
    std::filesystem::create_directory(base + "/sub");
    { std::ofstream(base + "/file") << "x"; }
    EXPECT_TRUE(UnixDirectory((base + "/sub").c_str()).isExistentDirectory());
    // The path exists but is a plain file, so existence alone is not enough.
    EXPECT_FALSE(UnixDirectory((base + "/file").c_str()).isExistentDirectory());
    EXPECT_FALSE(UnixDirectory((base + "/none").c_str()).isExistentDirectory());
    // Still reached when an EXPECT above fails, since those do not end the test.
    std::filesystem::remove_all(base);
}

} // namespace
