/*
 * Tests a path held as a list of names, ordered from the root down: splitting text into names,
 * joining them again, resolving "." and "..", and comparing one list with another. The plain class
 * splits at delimiter bytes, while the Shift-JIS one keeps a two-byte character whole even if its
 * second byte equals the delimiter. Empty names vanish in both, so doubled or trailing delimiters
 * leave no trace.
 */
#include "directory/dirstack.h"
#include "directory/dirstacksjis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Pushes the names one by one, so the tests that use it do not depend on how paths are split.
DirStack stackOf(const Names& names) {
    DirStack s;
    for (const std::string& n : names) {
        s.push(n.c_str());
    }
    return s;
}

// For the bytes 95 5C 5C 78, the plain split cuts at the first 5C, drops the empty name before the
// second and yields 95 and x. The Shift-JIS split takes 95 5C as a pair, cuts at the next 5C and
// yields that pair and x.
TEST(DirStack, MakeDirStackSplitsAtDelimiterBytes) {
    struct Case {
        const char* path;
        char delimiter;
        Names plain; // DirStack
        Names sjis;  // DirStackSjis
    };
    const Case cases[] = {
        {"/a//b/", '/', {"a", "b"}, {"a", "b"}},
        {"a/b", '/', {"a", "b"}, {"a", "b"}},
        {"", '/', {}, {}},
        {"///", '/', {}, {}},
        {"\\\\game\\\\", '\\', {"game"}, {"game"}},
        // 0x95 0x5C is one character in Shift-JIS; byte-wise its 0x5C is a delimiter.
        {"\x95\x5C\\x", '\\', {"\x95", "x"}, {"\x95\x5C", "x"}},
        {"\\\x95\x5C", '\\', {"\x95"}, {"\x95\x5C"}},
        {"a\x95\x5C\x95\x5C\\b", '\\', {"a\x95", "\x95", "b"}, {"a\x95\x5C\x95\x5C", "b"}},
        {"ab\x95", '\\', {"ab\x95"}, {"ab\x95"}}, // lone lead byte at the end
        {"\x95\\", '/', {"\x95\\"}, {"\x95\\"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DirStack(c.path, c.delimiter).getNames(), c.plain) << c.path;
        EXPECT_EQ(DirStackSjis(c.path, c.delimiter).getNames(), c.sjis) << c.path;
    }
}

TEST(DirStack, PushFormsAndToFullPath) {
    DirStack s;
    EXPECT_FALSE(s.isSetup());
    // An empty stack gives an empty text, not a lone delimiter, since a delimiter is written only
    // in front of a name.
    EXPECT_EQ(s.toFullPath('/'), "");
    const char text[] = "abcdef";
    s.push("a");
    // The end pointer is exclusive, so this pushes just "b".
    s.push(text + 1, text + 2);
    s.push(DirectoryElement("c"));
    EXPECT_TRUE(s.isSetup());
    EXPECT_EQ(s.toFullPath('/'), "/a/b/c");
    EXPECT_EQ(s.toFullPath('\\'), "\\a\\b\\c");
}

TEST(DirStack, Normalize) {
    struct Case {
        Names in;
        Names out;
        bool climbs; // a ".." with nothing before it
    };
    const Case cases[] = {
        {{"a", ".", "b", "..", "..", "c"}, {"c"}, false},
        {{"..", "..", "x"}, {"x"}, true},
        {{"..", ".", "x", "..", "y"}, {"y"}, true},
        {{"a", "b", ".."}, {"a"}, false},
        {{"a", "..", ".."}, {}, true},
        {{"...", ".x", "x."}, {"...", ".x", "x."}, false},
        {{".", "."}, {}, false},
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        DirStack s = stackOf(c.in);
        // Has to be asked before normalize, which drops the surplus ".." that this reports: for a,
        // "..", ".." the second ".." has nothing left to remove.
        EXPECT_EQ(s.climbsAboveRoot(), c.climbs) << s.toFullPath('/');
        s.normalize();
        EXPECT_EQ(s.getNames(), c.out);
    }
}

// A null result means other does not lie at or below base, while an empty stack means it is base
// itself. Any ".." is resolved in the result: after a, b the names c, "..", d leave only d.
TEST(DirStack, Rest) {
    struct Case {
        Names base;
        Names other;
        bool below;
        Names rest;
    };
    const Case cases[] = {
        {{"a", "b"}, {"a", "b", "c", "..", "d"}, true, {"d"}},
        {{"a", "b"}, {"a", "b"}, true, {}},
        {{"a", "b"}, {"a", "x"}, false, {}},
        {{"a", "b"}, {"a"}, false, {}},
        {{"a", "b"}, {"A", "b", "c"}, false, {}}, // names compare case-sensitively
        {{"a", "b"}, {"a", "b", "c", "..", ".."}, true, {}},
        {{}, {"x", "y"}, true, {"x", "y"}},
    };
    for (const Case& c : cases) {
        const DirStack base = stackOf(c.base);
        const DirStack other = stackOf(c.other);
        const auto r = base.rest(&other);
        ASSERT_EQ(r != nullptr, c.below) << other.toFullPath('/');
        if (r != nullptr) {
            EXPECT_EQ(r->getNames(), c.rest);
        }
        EXPECT_EQ(other.getNames(), c.other); // other is left alone
    }
}

TEST(DirStack, ConcatMovesComponents) {
    DirStack s = stackOf({"a"});
    DirStack other = stackOf({"b", "c"});
    s.concat(&other);
    EXPECT_EQ(s.getNames(), (Names{"a", "b", "c"}));
    EXPECT_FALSE(other.isSetup());
    // Source and target are the same object here; the names must be neither doubled nor lost.
    s.concat(&s);
    EXPECT_EQ(s.getNames(), (Names{"a", "b", "c"}));
}

TEST(DirStack, PrintListsDeepestFirst) {
    const DirStack s = stackOf({"a", "b"});
    testing::internal::CaptureStdout();
    s.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "b\na\n");
}

} // namespace
