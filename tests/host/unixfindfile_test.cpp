/*
 * Runs the file finder over a small tree of plain files, a hidden file, a subdirectory and
 * symbolic links, some leading out of the root. Each finder gets a full host pattern, an attribute
 * mask and the root; findFirst starts the search, findNext goes on, and 0 means an entry is ready
 * in getDta(). The expected lists fix which entries show, in what order, and how a long name is
 * shortened.
 */
#include "host/common/unixfindfile.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, int>>; // name, attribute

class UnixFindFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp.root().empty());
        root = tmp.mkdir("root");
        tmp.mkdir("root/sub");
        tmp.mkdir("outside");
        tmp.write("outside/secret", "s");
        tmp.write("root/a.exf", "a");
        tmp.write("root/B.EXF", "b");
        tmp.write("root/fifteen_chars.x", "f");
        tmp.write("root/.hidden", "h");
        tmp.write("root/sub/in.txt", "1234567");
        // Three links leave the root or lead nowhere and must never be listed; inner points back
        // inside and counts as a directory.
        tmp.link("root/link", tmp.root() + "/outside");
        tmp.link("root/secretlink", tmp.root() + "/outside/secret");
        tmp.link("root/inner", root + "/sub");
        tmp.link("root/dangling", tmp.root() + "/outside/none");
    }

    Entries all(UnixFindFile& find) {
        Entries found;
        // The cap of 100 turns a search that never ends into a failed comparison instead of a
        // hang.
        for (int r = find.findFirst(); r == 0 && found.size() < 100; r = find.findNext()) {
            found.emplace_back(find.getDta().name, find.getDta().attrib);
        }
        return found;
    }

    TempDir tmp;
    std::string root;
};

TEST_F(UnixFindFileTest, MatchesInsideTheRootOnly) {
    struct Case {
        const char* pattern; // below the root
        unsigned char attrib;
        Entries found;
    };
    // The order follows the host names bytewise, so fifteen_chars.x comes after a.exf although it
    // is listed as FIFTEE~1.X. Mask 0x10 adds directories to the files.
    const Case cases[] = {
        {"/*.exf", 0, {{"B.EXF", 0}, {"a.exf", 0}}},
        {"/*", 0, {{"B.EXF", 0}, {"a.exf", 0}, {"FIFTEE~1.X", 0}}},
        {"/*",
         0x10,
         {{"B.EXF", 0}, {"a.exf", 0}, {"FIFTEE~1.X", 0}, {"inner", 0x10}, {"sub", 0x10}}},
        {"/*", 0x07, {{"B.EXF", 0}, {"a.exf", 0}, {"FIFTEE~1.X", 0}}},
        {"/fiftee~1.x", 0, {{"FIFTEE~1.X", 0}}},
        {"/b.exf", 0, {{"B.EXF", 0}}},
        {"/.*", 0x10, {{".hidden", 0}}}, // "." is the root itself, ".." lies outside
        {"/.*/*", 0x10, {}},             // through "." or ".." before the last name
        {"/*/*", 0x10, {{"in.txt", 0}, {"in.txt", 0}}},
        {"/sub/.*", 0x10, {{".", 0x10}}},
        {"/link", 0x10, {}},
        {"/link/*", 0x10, {}},
        {"/secretlink", 0, {}},
        {"/dangling", 0x10, {}},
        {"/../outside/*", 0x10, {}},
        {"/nothing*", 0x10, {}},
    };
    for (const Case& c : cases) {
        UnixFindFile find((root + c.pattern).c_str(), c.attrib, root);
        EXPECT_EQ(all(find), c.found) << c.pattern;
    }
}

TEST_F(UnixFindFileTest, EndsAndStartsAgain) {
    UnixFindFile find((root + "/sub/*").c_str(), 0, root);
    ASSERT_EQ(find.findFirst(), 0);
    EXPECT_STREQ(find.getDta().name, "in.txt");
    EXPECT_EQ(find.getDta().fileSize, 7u);
    // Past the last match the answer stays 2 until findFirst restarts the search.
    EXPECT_EQ(find.findNext(), 2);
    EXPECT_EQ(find.findNext(), 2);
    EXPECT_EQ(find.findFirst(), 0);
}

TEST_F(UnixFindFileTest, WithoutARootNothingMatches) {
    UnixFindFile find((root + "/*").c_str(), 0x10, "");
    EXPECT_EQ(find.findFirst(), 2);
}

} // namespace
