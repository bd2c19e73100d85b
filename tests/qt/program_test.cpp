// The velmo program as a user starts it.
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

ProgramRun velmo(const std::string& env, const std::string& args) {
    TempDir scratch;
    // Qt warns on standard error without a runtime folder: give it the scratch one.
    const std::string cmd = env + " XDG_RUNTIME_DIR=" + scratch.root() +
                            " QT_QPA_PLATFORM=offscreen " + VELMO_BINARY_DIR + "/velmo " + args +
                            " >" + scratch.path("out") + " 2>" + scratch.path("err") +
                            " </dev/null";
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, TempDir::read(scratch.path("out")),
            TempDir::read(scratch.path("err"))};
}

TEST(Program, WithoutHomeItSaysSoAndEndsWithStatusOne) {
    const ProgramRun run = velmo("env -u HOME", "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error!! environment value HOME is not defined.\n");
}

TEST(Program, HelpVersionAndUsageErrors) {
    const ProgramRun help = velmo("", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--root DIR"), std::string::npos);
    const ProgramRun version = velmo("", "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("velmo ", 0), 0u);
    const ProgramRun bad = velmo("", "--set Common.Speed.Warp=9");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("Common.Speed.Warp"), std::string::npos);
}

// A root that cannot be used: the desktop says so (in a box, and on standard error) and starts
// anyway, without drive b:; it runs until it is stopped here.
TEST(Program, AMissingRootIsToldAndTheDesktopStartsWithoutDriveB) {
    TempDir home;
    const ProgramRun run =
        velmo("timeout -s TERM 8 env", "--home " + home.root() + " --root missing-root " +
                                           VELMO_BINARY_DIR + "/examples/files.exf");
    EXPECT_EQ(run.status, 124) << "still running when stopped: " << run.err;
    EXPECT_NE(run.err.find("velmo: the virtual root "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("/missing-root does not exist"), std::string::npos) << run.err;
}

// A program's write past the file-size limit fails as a full disk would; the desktop goes on.
TEST(Program, AFileSizeLimitDoesNotEndTheDesktop) {
    TempDir home;
    TempDir root;
    const ProgramRun run = velmo("timeout -s TERM 8 prlimit --fsize=4 env",
                                 "--home " + home.root() + " --root " + root.root() + " " +
                                     VELMO_BINARY_DIR + "/examples/files.exf");
    EXPECT_EQ(run.status, 124) << "still running when stopped: " << run.err;
    EXPECT_LE(TempDir::read(root.path("hello.txt")).size(), 4u);
}

} // namespace
