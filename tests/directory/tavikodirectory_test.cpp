#include "directory/tavikodirectory.h"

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
        {"c:\\x\\..\\y", "\\y"},
        {"b:", ""},
        {"Z:", ""},
        {"x", "\\game\\sub\\x"},
        {"..\\..\\..\\x", "\\x"},
        {"", "\\game\\sub"},
        {"b:x", "\\game\\sub\\b:x"}, // a drive without '\' is only a name
                                     // here
        {".", "\\game\\sub"},
        {"\\\x95\x5C\\..", ""},
    };
    for (const Case& c : cases) {
        std::string rest = "stale";
        EXPECT_EQ(device.getRestPath(c.path, rest), 0);
        EXPECT_EQ(rest, c.rest) << c.path;
    }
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
