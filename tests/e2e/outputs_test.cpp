// An output that cannot be written whole (a full disk, a file-size limit) is told, and the run
// is no success: a short file is not taken for the whole one.
#include "headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Outputs, AnOutputCutShortDuringTheRunIsAStatusOne) {
    struct Case {
        const char* what;
        std::vector<std::string> args; // the output named "out"
        const char* says;
    } cases[] = {
        {"--wav", {"--wav", "out"}, "the sound file out is incomplete: File too large"},
        {"--trace-file",
         {"--trace", "--trace-file", "out"},
         "cannot write --trace-file out: File too large"},
        {"--log-calls", {"--log-calls", "out"}, "cannot write --log-calls out: File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<std::string> args = c.args;
        // Ten seconds of a clock redrawn by a timer: far more than 4 KiB of each.
        args.insert(args.end(), {"--root", dir.root(), "--slices", "640", example("clockface")});
        const HeadlessRun whole = runHeadless(args, dir.root());
        ASSERT_EQ(whole.status, 0) << whole.err;
        ASSERT_GT(TempDir::read(dir.path("out")).size(), 4096u);

        const HeadlessRun cut = runHeadless(args, dir.root(), "ulimit -f 8");
        EXPECT_EQ(cut.status, 1) << cut.err;
        EXPECT_NE(cut.err.find(c.says), std::string::npos) << cut.err;
    }
}

} // namespace
