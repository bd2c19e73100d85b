// Playing a replay file headless: its input, mixed with --press and --key, its clock and
// length, and the check of the program it was recorded with.
#include "headless.h"
#include "host/common/sha256.h"
#include "isa/assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test writes a replay into its own TempDir, passes it to runHeadless and judges the exit
// status and the printed text. replayOf builds a replay's text: the version line, the program's
// path, the hash of that program's file, then the extra lines and the events. The hash is taken
// from disk, so the program must be written before replayOf is called. Extra lines and events are
// joined as they are and must bring their own newlines.
std::string replayOf(const std::string& program, const std::string& events,
                     const std::string& extra = "") {
    return "velmo-replay 1\nprogram " + program + "\nsha256 " + Sha256::ofFile(program) + "\n" +
           extra + events;
}

TEST(Replay, PlaysLikeTheSameInputGivenAsOptions) {
    TempDir dir;
    const std::string replay = dir.write(
        "keys.replay", replayOf(example("keys"), "2 press left\n3 release left\n5 press up\n6 "
                                                 "release up\n7 key 0x2002\n"));
    const std::vector<std::string> dumps{"--dump-screen", "--dump-mem", "0x8ffe:18"};
    // One --press 2:left stands for two replay lines, 2 press left and 3 release left, so the runs
    // match only if an option's press is released one slice later. The press of enter at 10 is not
    // in the replay; both runs get it from the option.
    std::vector<std::string> fromOptions{"--press", "2:left",   "--press", "5:up",
                                         "--key",   "7:0x2002", "--press", "10:enter"};
    fromOptions.insert(fromOptions.end(), dumps.begin(), dumps.end());
    fromOptions.push_back(example("keys"));
    const HeadlessRun expected = runHeadless(fromOptions);
    // Stops here, because two runs that failed alike could print the same output and pass the
    // comparison.
    ASSERT_EQ(expected.status, 0) << expected.err;

    // The replay's events and an option's press, together.
    std::vector<std::string> mixed{"--replay", replay, "--press", "10:enter"};
    mixed.insert(mixed.end(), dumps.begin(), dumps.end());
    mixed.push_back(example("keys"));
    const HeadlessRun played = runHeadless(mixed);
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.out, expected.out);
    // Played twice, the same bytes.
    EXPECT_EQ(runHeadless(mixed).out, played.out);
}

TEST(Replay, TheClockTheSettingsAndTheEndComeFromTheReplay) {
    TempDir dir;
    const std::string replay =
        dir.write("clock.replay", replayOf(example("clock"), "0 press up\n1 release up\n",
                                           "set Common.Speed.CpuSpeed=50\nclock 2024-02-29 "
                                           "23:59:58\nend 150\n"));
    // No --clock or --slices is given, so neither value can come from the command line. The dump
    // holds six two-byte values, low byte first, with decimal digits as hex: the year 2024 shows
    // as 24 20 and 58 seconds as 58 00.
    const HeadlessRun run =
        runHeadless({"--replay", replay, "--dump-mem", "0x9000:12", "--stats", example("clock")});
    EXPECT_EQ(run.status, 0) << run.err;
    // The first reading, at slice 1: the replay's clock.
    EXPECT_NE(run.out.find("009000: 24 20 02 00 29 00 23 00 59 00 58 00"), std::string::npos)
        << run.out;
    // The comma ends the number, so a count of 1500 would not match.
    EXPECT_NE(run.out.find("slices 150, "), std::string::npos) << "the replay's end";
    const HeadlessRun longer =
        runHeadless({"--replay", replay, "--slices", "200", "--stats", example("clock")});
    EXPECT_NE(longer.out.find("slices 200, "), std::string::npos) << "--slices wins";

    // A program that spins uses the whole budget of a slice, which the CPU speed sets.
    Assembler as;
    ASSERT_TRUE(as.assembleText(".org 0x8000\nstart: bra start\n"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(as.exf("start", &bytes));
    // Built from the byte range, not a C string, so zero bytes in the program are kept.
    const std::string spin = dir.write("spin.exf", std::string(bytes.begin(), bytes.end()));
    const std::string slow =
        dir.write("spin.replay", replayOf(spin, "", "set Common.Speed.CpuSpeed=50\nend 10\n"));
    // Reads the number after "cycles ", which is 7 characters long; stoull stops at the first
    // character that is not a digit. Without that text the result is 0, which the check of half
    // below catches.
    const auto cycles = [](const std::vector<std::string>& args) {
        const HeadlessRun r = runHeadless(args);
        const std::size_t at = r.out.find("cycles ");
        return at == std::string::npos ? 0ULL : std::stoull(r.out.substr(at + 7));
    };
    const unsigned long long half = cycles({"--replay", slow, "--stats", spin});
    // Both runs last the replay's 10 slices, so only the speed differs and the ratio should be 100
    // / 50 = 2.
    const unsigned long long full =
        cycles({"--replay", slow, "--set", "Common.Speed.CpuSpeed=100", "--stats", spin});
    EXPECT_GT(half, 0u);
    EXPECT_NEAR(static_cast<double>(full) / static_cast<double>(half), 2.0, 0.01)
        << "the replay's setting, then --set over it";
}

TEST(Replay, AnotherProgramIsRefusedUnlessForced) {
    TempDir dir;
    const std::string replay =
        dir.write("keys.replay", replayOf(example("keys"), "2 press enter\n3 release enter\n"));
    // The replay carries the hash of keys, which the file of drawing does not match.
    const HeadlessRun refused = runHeadless({"--replay", replay, example("drawing")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("was recorded with another program"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos);
    EXPECT_EQ(runHeadless({"--replay", replay, "--force", example("drawing")}).status, 0);

    const std::string broken = dir.write("broken.replay", "velmo-replay 1\n12 press fire\n");
    const HeadlessRun bad = runHeadless({"--replay", broken, example("keys")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("broken.replay, line 2: unknown button 'fire'"), std::string::npos)
        << bad.err;
    // A replay is an input: no output may replace it.
    const HeadlessRun over = runHeadless({"--replay", replay, "--report", replay, example("keys")});
    // The program is the recorded one, so this refusal cannot come from the hash check.
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.err.find("would overwrite the --replay file"), std::string::npos) << over.err;
}

} // namespace
