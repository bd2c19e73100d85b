#include "directory/tavikodirectory.h"

#include "base/throwable.h"
#include "directory/unixdirectory.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TavikoDirectory, AlwaysSetUpOnDriveB) {
    UnixDirectory root("/home/u/root");
    const TavikoDirectory device(&root);
    EXPECT_TRUE(device.isSetupDirectory());
    std::string text;
    device.getdir(text);
    EXPECT_EQ(text, "b:");
    device.getReplacePath(text);
    EXPECT_EQ(text, "b:");
    const TavikoDirectory placed(&root, "c:\\x\\..\\y");
    placed.getdir(text);
    EXPECT_EQ(text, "b:\\y");
    EXPECT_EQ(placed.getLocalDirectory(), &root);
}

TEST(TavikoDirectory, GetRestPathIsFromTheRoot) {
    UnixDirectory root("/home/u/root");
    const TavikoDirectory device(&root, "b:\\game\\sub");
    struct Case {
        const char* path;
        const char* rest;
    };
    const Case cases[] = {
        {"\\x", "\\x"},
        {"B:\\x\\..\\y", "\\y"},
        {"b:", ""},
        {"x", "\\game\\sub\\x"},
        {"..\\..\\..\\x", "\\x"},
        {"", "\\game\\sub"},
        {"b:x", "\\game\\sub\\x"}, // a drive without '\' is the drive's current directory
        {".", "\\game\\sub"},
        {"\\\x95\x5C\\..", ""},
    };
    for (const Case& c : cases) {
        std::string rest = "stale";
        EXPECT_EQ(device.getRestPath(c.path, rest), 0);
        EXPECT_EQ(rest, c.rest) << c.path;
    }
    // The device has one drive.
    for (const char* other : {"c:\\x\\..\\y", "Z:", "a:x", "\xFF:", "::"}) {
        std::string rest;
        EXPECT_THROW(device.getRestPath(other, rest), DirectoryException) << other;
    }
}

// A name ending in a lone Shift-JIS lead byte: a delimiter after it must stay a delimiter.
TEST(TavikoDirectory, NameEndingInLeadByteNeverSwallowsADelimiter) {
    TempDir tmp;
    tmp.mkdir("a\x81");
    tmp.mkdir("b\x81\\x"); // the name b, 0x815C, x
    UnixDirectory root(tmp.root().c_str());
    TavikoDirectory device(&root);
    struct Case {
        const char* path;
        int result;
        const char* after;
    };
    const Case cases[] = {
        {"a\x81", 1, "b:"}, // not valid Shift-JIS: never becomes the current directory
        {"\\a\x81", 1, "b:"},
        {"b:\\a\x81\\", 1, "b:"},        // 0x815C: a name that does not exist
        {"b\x81\\x", 0, "b:\\b\x81\\x"}, // a whole double-byte character is fine
        {"..", 0, "b:"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(device.chdir(c.path), c.result) << c.path;
        std::string now;
        device.getdir(now);
        EXPECT_EQ(now, c.after) << c.path;
    }
    EXPECT_FALSE(device.isValidNewPath("x\x95"));
    EXPECT_FALSE(device.isValidNewPath("\\x\x95"));
    EXPECT_TRUE(device.isValidNewPath("x\x95\x5C"));
    EXPECT_FALSE(device.isValidNewPath("c:\\x"));

    // A current directory left on such a name (as a start-up path can) still goes up, and a
    // relative name below it is refused instead of being joined into one host name.
    TavikoDirectory stuck(&root, "b:\\a\x81");
    std::string rest;
    EXPECT_THROW(stuck.getRestPath("x", rest), DirectoryException);
    stuck.getRestPath("..", rest);
    EXPECT_EQ(rest, "");
    stuck.getRestPath("\\a\x81", rest);
    EXPECT_EQ(rest, "\\a\x81");
    EXPECT_EQ(stuck.chdir(".."), 0);
    stuck.getdir(rest);
    EXPECT_EQ(rest, "b:");
}

TEST(TavikoDirectory, ChdirToAnotherDriveIsAPathError) {
    TempDir tmp;
    tmp.mkdir("x");
    UnixDirectory root(tmp.root().c_str());
    TavikoDirectory device(&root);
    for (const char* other : {"c:", "C:\\", "c:\\x", "a:x", "1:", "\x81:"}) {
        EXPECT_EQ(device.chdir(other), 1) << other;
        std::string now;
        device.getdir(now);
        EXPECT_EQ(now, "b:") << other;
    }
    EXPECT_EQ(device.chdir("B:\\X"), 0);
    std::string now;
    device.getdir(now);
    EXPECT_EQ(now, "b:\\X");
}

class TavikoChdirTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp.root().empty());
        tmp.mkdir("a/b");
        tmp.mkdir("game");
        tmp.write("game/file.dat", "x");
        root = std::make_unique<UnixDirectory>(tmp.root().c_str());
        device = std::make_unique<TavikoDirectory>(root.get());
    }
    std::string cwd() const {
        std::string text;
        device->getdir(text);
        return text;
    }

    TempDir tmp;
    std::unique_ptr<UnixDirectory> root;
    std::unique_ptr<TavikoDirectory> device;
};

TEST_F(TavikoChdirTest, MovesOnlyToExistingHostDirectories) {
    struct Step {
        const char* path;
        int result;
        const char* after;
    };
    const Step steps[] = {
        {"\\a\\b", 0, "b:\\a\\b"},
        {"..\\..", 0, "b:"},
        {"..", 0, "b:"},             // stays at the root
        {"GAME", 0, "b:\\GAME"},     // the host name is lower case; the device keeps its text
        {"file.dat", 1, "b:\\GAME"}, // a file
        {"\\missing", 1, "b:\\GAME"},
        {"a/b", 1, "b:\\GAME"},
        {"b:\\a", 0, "b:\\a"},
        {"b:\\", 0, "b:"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(device->chdir(s.path), s.result) << s.path;
        EXPECT_EQ(cwd(), s.after) << s.path;
    }
}

TEST_F(TavikoChdirTest, FailsOverAnUnsetRoot) {
    for (const char* bad : {"/", ""}) {
        UnixDirectory unset(bad);
        TavikoDirectory over(&unset);
        EXPECT_EQ(over.chdir("\\"), 1) << bad;
        TavikoDirectory none(nullptr);
        EXPECT_EQ(none.chdir("\\"), 1);
    }
}

} // namespace
