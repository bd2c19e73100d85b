#include "host/headless/headlessoptions.h"

#include "option/option.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

std::optional<HeadlessOptions> parse(std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"velmo-headless"};
    argv.insert(argv.end(), args);
    return HeadlessOptions::parse(static_cast<int>(argv.size()), argv.data());
}

TEST(HeadlessOptions, DefaultsAndEveryOption) {
    const auto plain = parse({"prog.exf"});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->file, "prog.exf");
    EXPECT_EQ(plain->slices, 38400u);
    EXPECT_FALSE(plain->dumpScreen || plain->dumpRegs || plain->trace || plain->stats);

    const auto all = parse({"--home",        "/h",
                            "--root",        "/r",
                            "--set",         "Common.Speed.CpuSpeed=50",
                            "--set",         "Common.Directory.RootDirectory=/a=b",
                            "--slices",      "640",
                            "--press",       "3:enter",
                            "--key",         "2:0x8000",
                            "--press",       "0:down",
                            "--clock",       "2024-02-29 23:59:58",
                            "--dump-screen", "--dump-regs",
                            "--dump-mem",    "0x1000:32",
                            "--dump-mem",    "16:0x10",
                            "--screenshot",  "s.png",
                            "--wav",         "s.wav",
                            "--trace",       "--stats",
                            "data.txt"});
    ASSERT_TRUE(all);
    EXPECT_EQ(all->home, "/h");
    EXPECT_EQ(all->root, "/r");
    EXPECT_EQ(all->settings,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Common.Speed.CpuSpeed", "50"}, {"Common.Directory.RootDirectory", "/a=b"}}));
    EXPECT_EQ(all->slices, 640u);
    // Presses give a press and, a slice later, a release; all in slice order.
    EXPECT_EQ(all->keys, (std::vector<KeyEvent>{
                             {0, 0x2080}, {1, 0x4080}, {2, 0x8000}, {3, 0x2008}, {4, 0x4008}}));
    ASSERT_TRUE(all->clock);
    EXPECT_EQ(*all->clock, (ClockTime{2024, 2, 29, 23, 59, 58}));
    EXPECT_TRUE(all->dumpScreen && all->dumpRegs && all->trace && all->stats);
    EXPECT_EQ(all->dumpMem, (std::vector<MemoryDump>{{0x1000, 32}, {16, 16}}));
    EXPECT_EQ(all->screenshot, "s.png");
    EXPECT_EQ(all->wav, "s.wav");
    EXPECT_EQ(all->file, "data.txt");
}

TEST(HeadlessOptions, UsageErrorsNameWhatWasWrong) {
    struct Case {
        std::vector<const char*> args;
        const char* mentions;
    } cases[] = {
        {{}, "FILE"},
        {{"--slices", "ten", "p.exf"}, "--slices"},
        {{"--slices", "-1", "p.exf"}, "--slices"},
        {{"--press", "3", "p.exf"}, "--press"},
        {{"--press", "3:fire", "p.exf"}, "fire"},
        {{"--press", "x:up", "p.exf"}, "--press"},
        {{"--key", "1:0x10000", "p.exf"}, "--key"},
        {{"--key", "1:", "p.exf"}, "--key"},
        {{"--clock", "2023-02-29 10:00:00", "p.exf"}, "--clock"},
        {{"--clock", "2024-01-01 24:00:00", "p.exf"}, "--clock"},
        {{"--clock", "yesterday", "p.exf"}, "--clock"},
        {{"--dump-mem", "0x1000", "p.exf"}, "--dump-mem"},
        {{"--dump-mem", "0x1000000:4", "p.exf"}, "--dump-mem"},
        {{"--set", "novalue", "p.exf"}, "--set"},
        {{"--set", "=1", "p.exf"}, "--set"},
        {{"--frobnicate", "p.exf"}, "frobnicate"},
        {{"a.exf", "b.exf"}, "b.exf"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"velmo-headless"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        try {
            HeadlessOptions::parse(static_cast<int>(argv.size()), argv.data());
            ADD_FAILURE() << "accepted: " << (c.args.empty() ? "" : c.args[0]);
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

TEST(HeadlessOptions, HelpIsPrintedAndNothingRuns) {
    testing::internal::CaptureStdout();
    const auto help = parse({"--help"});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(help);
    EXPECT_NE(out.find("Usage: velmo-headless [options] FILE"), std::string::npos);
    EXPECT_NE(out.find("Exit status: 0"), std::string::npos);

    testing::internal::CaptureStdout();
    const auto version = parse({"--version", "program.exf"});
    EXPECT_FALSE(version);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "velmo-headless " VELMO_VERSION "\n");
}

TEST(HeadlessOptions, SettingsGoThroughTheOptionStore) {
    Option options;
    parse({"--set", "Common.Speed.CpuSpeed=200", "--set", "Common.LCD.Expansion=3", "p"})
        ->applySettings(options);
    EXPECT_EQ(options.get_cpu_speed(), 200);
    EXPECT_EQ(options.get_expansion(), 3);
    try {
        parse({"--set", "Common.Speed.Turbo=1", "p"})->applySettings(options);
        ADD_FAILURE() << "unknown key accepted";
    } catch (const UsageError& e) {
        EXPECT_NE(std::string(e.what()).find("unknown setting 'Common.Speed.Turbo'"),
                  std::string::npos);
    }
    EXPECT_THROW(parse({"--set", "Common.Misc.Sound=yes", "p"})->applySettings(options),
                 UsageError);
}

} // namespace
