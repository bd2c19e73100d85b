// The virtual root as the user wrote it: relative to the current directory on the command
// line, relative to option.cfg's folder in the file; one that cannot be used is refused.

#include "headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(Root, ARelativeRootIsTakenFromWhereItWasWritten) {
    TempDir dir;
    dir.mkdir("drive");
    dir.mkdir("home");
    dir.mkdir("home/.velmo");
    dir.mkdir("home/b");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* optionCfg; // empty: none
        const char* lands;     // where files.exf's hello.txt lands, below dir
    } cases[] = {
        {"--root from the current directory", {"--root", "drive"}, "", "drive"},
        {"--set from the current directory",
         {"--set", "Common.Directory.RootDirectory=drive"},
         "",
         "drive"},
        {"option.cfg from its folder", {}, "Common.Directory.RootDirectory=../b\n", "home/b"},
        {"--root over option.cfg",
         {"--root", "drive"},
         "Common.Directory.RootDirectory=../b\n",
         "drive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("home/.velmo/option.cfg", c.optionCfg);
        std::filesystem::remove(dir.path("drive/hello.txt"));
        std::filesystem::remove(dir.path("home/b/hello.txt"));
        std::vector<std::string> args = {"--home", dir.path("home")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(example("files"));
        const HeadlessRun run = runHeadless(args, dir.root());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(TempDir::read(dir.path(std::string(c.lands) + "/hello.txt")), "Hello, drive b:");
    }
}

TEST(Root, ARootThatCannotBeUsedIsAUsageError) {
    TempDir dir;
    const std::string file = dir.write("file", "x");
    struct Case {
        std::string root;
        const char* says;
    } cases[] = {
        {dir.path("missing"), "does not exist"},
        {"missing", "does not exist"},
        {file, "is not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        const HeadlessRun run = runHeadless({"--root", c.root, example("drawing")}, dir.root());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("velmo-headless: the virtual root "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

// make run with no display: scripts/run's headless branch, with the build folder given
// relative to the sources as make gives it. The demo writes its line to b: and shows what it
// read back in rows 52 to 63, as in the golden picture.
TEST(Root, MakeRunsHeadlessBranchShowsTheDemosLineReadBack) {
    const std::string build =
        std::filesystem::relative(VELMO_BINARY_DIR, VELMO_SOURCE_DIR).string();
    const std::string demoRoot = std::string(VELMO_BINARY_DIR) + "/demo-root";
    std::filesystem::remove(demoRoot + "/demo.txt");
    TempDir scratch;
    const std::string cmd = "cd " + quoted(VELMO_SOURCE_DIR) +
                            " && HOME=" + quoted(scratch.root()) +
                            " env -u DISPLAY -u WAYLAND_DISPLAY scripts/run " + quoted(build) +
                            " >" + quoted(scratch.path("out")) + " 2>&1 </dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << TempDir::read(scratch.path("out"));
    const std::string out = TempDir::read(scratch.path("out"));
    EXPECT_EQ(TempDir::read(demoRoot + "/demo.txt"), "Saved on b:");
    // After the script's own two lines.
    const std::size_t screen = out.find('\n', out.find('\n') + 1) + 1;
    ASSERT_GE(out.size(), screen + 64 * 103) << out;
    const std::string golden =
        TempDir::read(std::string(VELMO_SOURCE_DIR) + "/tests/e2e/golden/demo_screen.txt");
    EXPECT_EQ(out.substr(screen + 52 * 103, 12 * 103), golden.substr(52 * 103, 12 * 103)) << out;
}

} // namespace
