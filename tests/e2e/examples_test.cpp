/*
 * Runs velmo-headless as a separate process on assembled programs and judges it by its exit
 * status, its printed text and the files it leaves. A test lists the arguments, with button
 * presses tied to slice numbers, hands them to runHeadless, then searches the output for a dump
 * line or compares it with a golden picture. Results inside the device are read from RAM dumps,
 * whose words are little-endian. Where no example fits, a test assembles a small program of its
 * own into a TempDir, which must stay in scope until the last run that uses its files.
 */
#include "headless.h"
#include "isa/assembler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The screen, then the dumps asked for, as the examples leave them.
TEST(Examples, DrawingShowsItsPicture) {
    // No --slices is needed because drawing ends by itself, and with only the screen asked for,
    // the whole output is the picture.
    const HeadlessRun run = runHeadless({"--dump-screen", example("drawing")});
    ASSERT_EQ(run.status, 0) << run.err;
    expectGolden("drawing_screen", run.out);
}

TEST(Examples, KeysLogsEveryCodeAndShowsTheLast) {
    // The words at 0x8ffe are a count and then the codes: 6, then 0x10 twice for Left, 0x20 twice
    // for Up, 0x02 for the raw 0x2002 and 0x08 for Enter. The dump covers 18 bytes, of which the
    // search below checks the first line of 16.
    const HeadlessRun run =
        runHeadless({"--press", "2:left", "--press", "5:up", "--key", "7:0x2002", "--press",
                     "10:enter", "--dump-screen", "--dump-mem", "0x8ffe:18", example("keys")});
    ASSERT_EQ(run.status, 0) << run.err;
    // Left and Up, pressed and released, the raw code 0x2002 (Menu), then Enter.
    EXPECT_NE(run.out.find("008ffe: 06 00 10 00 10 00 20 00 20 00 02 00 08 00 00 00"),
              std::string::npos)
        << run.out;
    // The memory dump follows the screen in the output and is not cut off here, so this golden
    // file changes with the log as well as with the picture.
    expectGolden("keys_screen", run.out);
}

TEST(Examples, TimersCountEveryFourthTickUntilAButton) {
    // The press falls in the very slice where a sixteenth run would come: ticks 4 to 60 give 60 /
    // 4 = 15 runs, which is the 0f in the dump. A later press would let the count go on.
    const HeadlessRun run = runHeadless(
        {"--press", "64:enter", "--dump-mem", "0x9000:2", "--stats", example("timers")});
    ASSERT_EQ(run.status, 0) << run.err;
    // Ticks come after the slice's threads: the 4th, 8th, ... tick start the function in the
    // next slice, so by slice 64, when the button ends the program first, it has run 15 times.
    EXPECT_NE(run.out.find("009000: 0f 00"), std::string::npos) << run.out;
}

TEST(Examples, ClockGoesOverALeapDayAtMidnight) {
    // At 64 slices a second, the two seconds left before midnight pass at about slice 128. The Up
    // at 0 therefore reads the old day and the Up at 140 the new one, with Enter at 150 leaving
    // that reading in place.
    const HeadlessRun run = runHeadless(
        {"--clock", "2024-02-29 23:59:58", "--press", "0:up", "--press", "140:up", "--press",
         "150:enter", "--dump-screen", "--dump-mem", "0x9000:12", "--stats", example("clock")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The readings after each button until Enter ends the program: the last, at slice 141, is
    // past midnight.
    const auto stats = run.out.rfind("slices ");
    // Must stop the test when the line is missing, since substr below throws if given npos as its
    // start.
    ASSERT_NE(stats, std::string::npos) << run.out;
    // Slices count from 0, so a program ended in slice 150 has used 151. The 11 characters are
    // "slices " and "151,", the comma keeping a longer number from matching.
    EXPECT_EQ(run.out.substr(stats, 11), "slices 151,") << "Enter at slice 150 ends it";
    // As words these are 0x2024, 3 and 1: the year in BCD, then 1 March, the day after 29 February
    // in a leap year.
    EXPECT_NE(run.out.find("009000: 24 20 03 00 01 00 00 00 00 00 00 00"), std::string::npos)
        << run.out;
    // The statistics are cut off because they hold the host's time, which differs from run to run
    // and could not match a golden file.
    expectGolden("clock_screen", run.out.substr(0, stats));
}

TEST(Examples, FilesWritesToTheRootAndReadsBack) {
    TempDir root;
    const HeadlessRun run = runHeadless(
        {"--root", root.root(), "--dump-screen", "--dump-mem", "0x9000:16", example("files")});
    ASSERT_EQ(run.status, 0) << run.err;
    // Read from the host's side of --root, this shows that the program's drive b: is that folder
    // and that the text really reached it.
    EXPECT_EQ(TempDir::read(root.path("hello.txt")), "Hello, drive b:");
    expectGolden("files_screen", run.out);
}

// The demo: its picture, the clock two seconds on, the last button by name, the line it
// wrote to b: read back; it runs until Filer ends it.
TEST(Examples, DemoShowsItsScreenTicksEchoesKeysAndKeepsItsFile) {
    TempDir root;
    const HeadlessRun run =
        runHeadless({"--root", root.root(), "--clock", "2024-05-06 12:34:56", "--press", "10:up",
                     "--press", "20:right", "--slices", "140", "--dump-screen", "--dump-regs",
                     "--dump-mem", "0x9000:12", example("demo")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TempDir::read(root.path("demo.txt")), "Saved on b:");
    // The twelve bytes are the eleven characters of "Saved on b:" and a closing NUL, read back by
    // the program itself, while the check above looks at the host's file.
    EXPECT_NE(run.out.find("009000: 53 61 76 65 64 20 6f 6e 20 62 3a 00"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("no main thread"), std::string::npos); // still running
    // A screen dump is 64 lines of 102 dots and a newline, 64 * 103 bytes. Cutting there keeps the
    // registers out of the golden file.
    expectGolden("demo_screen", run.out.substr(0, 64 * 103));

    // The same root is used again, so demo.txt already exists when this run starts. No --slices is
    // given: the end has to come from the Filer button.
    const HeadlessRun ended = runHeadless(
        {"--root", root.root(), "--press", "5:filer", "--dump-regs", "--stats", example("demo")});
    ASSERT_EQ(ended.status, 0) << ended.err;
    EXPECT_NE(ended.out.find("no main thread"), std::string::npos) << ended.out;
    EXPECT_EQ(ended.out.find("slices 38400,"), std::string::npos) << ended.out;
}

// The demo's second screen: Menu opens the library's menu over the picture (the clock keeps
// off it), its first item asks a question in a dialog, and the picture comes back after it.
TEST(Examples, DemoMenuOpensTheSecondScreen) {
    TempDir root;
    const std::vector<std::string> base = {"--root",  root.root(), "--clock", "2024-05-06 12:34:56",
                                           "--press", "10:menu"};
    // Copies base, adds the extra presses and then the limit and the program, so that the runs
    // differ only in presses and in the slice they stop at. The status is checked with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    auto screenAt = [&](std::vector<std::string> more, const char* slices) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        for (const char* a : {"--slices", slices, "--dump-screen"}) {
            args.emplace_back(a);
        }
        args.push_back(example("demo"));
        const HeadlessRun run = runHeadless(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out.substr(0, 64 * 103);
    };
    expectGolden("demo_menu", screenAt({}, "200")); // the clock would have ticked three times
    expectGolden("demo_dialog", screenAt({"--press", "40:enter"}, "70"));
    // Both runs must stop at the same slice: the picture includes a running clock, so different
    // limits could make equal screens differ. One path answers the dialog at slice 70, the other
    // moves down and picks another item at 60.
    const std::string back = screenAt({"--press", "40:enter", "--press", "70:enter"}, "100");
    const std::string menuBack = screenAt({"--press", "40:down", "--press", "60:enter"}, "100");
    EXPECT_EQ(back, menuBack) << "either way the picture comes back";
    expectGolden("demo_back", back);
    const HeadlessRun ended =
        runHeadless({"--root", root.root(), "--press", "10:menu", "--press", "40:down", "--press",
                     "60:enter", "--press", "80:filer", "--dump-regs", example("demo")});
    EXPECT_NE(ended.out.find("no main thread"), std::string::npos) << ended.out;
}

TEST(Headless, TheSameRunGivesTheSameBytes) {
    // --stats is left out on purpose, as its host time would differ between two equal runs.
    const std::vector<std::string> args = {"--press",    "3:down",        "--press",
                                           "9:enter",    "--dump-screen", "--dump-regs",
                                           "--dump-mem", "0x8ffe:32",     example("keys")};
    const HeadlessRun first = runHeadless(args);
    const HeadlessRun second = runHeadless(args);
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.out, second.out);
    // Two empty outputs would also be equal, so the comparison alone proves too little.
    EXPECT_FALSE(first.out.empty());
}

TEST(Headless, StatsRegistersAndTheSliceLimit) {
    // keys waits for ever without a button: the limit ends the run with the program alive.
    const HeadlessRun run =
        runHeadless({"--slices", "100", "--dump-regs", "--stats", example("keys")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("pc:0x"), std::string::npos) << run.out;
    const std::size_t at = run.out.find("slices 100, ");
    ASSERT_NE(at, std::string::npos) << run.out;
    unsigned long long cycles = 0, instructions = 0, hostMs = 0;
    double speed = 0;
    // sscanf starts at the found line and returns the number of values it stored, so 4 means that
    // the labels between them matched too. The host time is not tested further, as a short run may
    // take 0 ms.
    EXPECT_EQ(std::sscanf(run.out.c_str() + at,
                          "slices 100, cycles %llu, instructions %llu, host-ms %llu, speed x%lf",
                          &cycles, &instructions, &hostMs, &speed),
              4)
        << run.out;
    EXPECT_GT(cycles, 0u);
    EXPECT_GT(instructions, 0u);
    EXPECT_NE(run.out.find(", end limit\n"), std::string::npos) << run.out;

    // A program that has ended has no main thread.
    const HeadlessRun ended = runHeadless({"--dump-regs", "--stats", example("drawing")});
    // rfind with position 0 can match only at the start, so this is a test for a prefix: the one
    // line stands where the registers would be, directly before the statistics.
    EXPECT_EQ(ended.out.rfind("no main thread\nslices ", 0), 0u) << ended.out;
    EXPECT_NE(ended.out.find(", end ended\n"), std::string::npos) << ended.out;
}

TEST(Headless, ExitStatusesAndUsageErrors) {
    TempDir dir;
    const std::string folder = dir.mkdir("folder.exf");
    // Status 1 stands for arguments that are refused and 2 for a program that cannot be loaded. A
    // null says skips the message check. Cases that name an example as the output rely on the
    // refusal coming before any write, since the other tests need that example intact.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"--help"}, 0, nullptr},
        {{}, 1, "FILE"},
        {{"--press", "1:fire", example("keys")}, 1, "fire"},
        {{"--set", "Common.Speed.Warp=9", example("keys")}, 1, "Common.Speed.Warp"},
        {{"--set", "Common.Misc.Sound=yes", example("keys")}, 1, "Common.Misc.Sound"},
        {{"/nonexistent/prog.exf"}, 2, "not found"},
        {{folder}, 2, "invalid"},
        {{std::string(VELMO_SOURCE_DIR) + "/README.md"}, 2, "not associated"},
        {{"--screenshot", "/nonexistent/dir/shot.png", example("drawing")}, 1, "Cannot write"},
        {{"--screenshot", example("drawing"), example("drawing")}, 1, "would overwrite"},
        {{"--wav", example("tune"), example("tune")}, 1, "would overwrite"},
        {{"--wav", dir.root(), example("tune")}, 1, "not a regular file"},
    };
    for (const Case& c : cases) {
        const HeadlessRun run = runHeadless(c.args);
        EXPECT_EQ(run.status, c.status) << (c.args.empty() ? "" : c.args[0]) << run.err;
        if (c.says != nullptr) {
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        }
    }
}

// An .exf of source (".org 0x8000" first, entry "start") in dir.
std::string assembled(const TempDir& dir, const std::string& name, const std::string& source) {
    // The source must define the label start. A failed step is recorded with EXPECT, which lets
    // the function go on and still return the path.
    Assembler as;
    EXPECT_TRUE(as.assembleText(".org 0x8000\n" + source + "\n"));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(as.exf("start", &bytes));
    return dir.write(name, std::string(bytes.begin(), bytes.end()));
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    // Moves on by one character after a match, so overlapping matches would count separately.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(Headless, FaultsAreReportedAndStopOnFaultEndsTheRunWithStatusThree) {
    TempDir dir;
    // Twenty undefined instructions, one a slice, then the end in the 21st.
    const std::string exf = assembled(
        dir, "faults.exf", "start: mov 20,d1\nloop: .byte 0xff\n add -1,d1\n bne loop\n rts");
    const HeadlessRun all = runHeadless({"--stats", exf});
    EXPECT_EQ(all.status, 0) << all.err;
    // Of the twenty faults, 16 are printed in full and the other 4 share one closing line. Without
    // --stop-on-fault they leave the status at 0.
    EXPECT_EQ(count(all.err, "\nError. undefined instruction. d0:"), 16) << all.err;
    EXPECT_EQ(count(all.err, "\nError. 4 more faults (last: undefined instruction at pc "), 1)
        << all.err;
    EXPECT_NE(all.out.find("slices 21, "), std::string::npos) << all.out;

    const HeadlessRun stopped = runHeadless({"--stop-on-fault", "--stats", "--dump-regs", exf});
    EXPECT_EQ(stopped.status, 3) << stopped.err;
    EXPECT_EQ(count(stopped.err, "\nError. "), 1) << stopped.err;
    // The mov fills 0x8000 and 0x8001 and the 0xFF is at 0x8002, so the pc has moved past the
    // faulting byte when the run stops.
    EXPECT_NE(stopped.out.find("pc:0x008003"), std::string::npos) << "after the 0xFF";
    EXPECT_NE(stopped.out.find("slices 1, "), std::string::npos) << stopped.out;
    EXPECT_NE(stopped.out.find(", end fault\n"), std::string::npos) << stopped.out;

    // A run without a fault ends as usual.
    EXPECT_EQ(runHeadless({"--stop-on-fault", example("drawing")}).status, 0);
}

TEST(Headless, AnExitFromATimerThreadLeavesNoMainThread) {
    TempDir dir;
    // The main thread waits for a button; a 64 Hz timer's thread calls dos_exit.
    const std::string exf = assembled(dir, "exit.exf", R"(
start:  mov     2,d1                    ; bi_tmset: 64 Hz, period 1
        mov     1,d2
        mov     tick,a1
        mov     0x11c,d0
        jsr     bios
        mov     0x117,d0                ; bi_getbtn
        jsr     bios
        rts
tick:   mov     regs,a0                 ; dos_exit, AL = 7
        mov     0x4c07,d0
        mov     d0,(0,a0)
        mov     20,d0
bios:   add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
        rts
regs:   .space  20)");
    const HeadlessRun run = runHeadless({"--root", dir.root(), "--dump-regs", "--stats", exf});
    // The program exits with 7 but the run reports 0: the program's own exit code does not become
    // the status.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("no main thread\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("slices 2, "), std::string::npos) << "ended at the timer's first run";
}

// The PNG's width and height, from its header.
std::pair<uint32_t, uint32_t> pngSize(const std::string& png) {
    // Each byte goes through uint8_t first, since a negative char would be sign-extended and spoil
    // the higher bytes. The top byte is widened to 32 bits unsigned before its shift by 24.
    auto be32 = [&](std::size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24 |
               static_cast<uint8_t>(png[at + 1]) << 16 | static_cast<uint8_t>(png[at + 2]) << 8 |
               static_cast<uint8_t>(png[at + 3]);
    };
    // A PNG has an 8-byte signature, then the IHDR length and type of 4 bytes each, so the width
    // is at 16 and the height at 20. Shorter input gives 0 x 0 and fails the comparison without
    // reading past the end.
    return png.size() >= 24 ? std::pair{be32(16), be32(20)} : std::pair{0u, 0u};
}

TEST(Headless, HomeAndSetChooseTheSettings) {
    TempDir home;
    home.mkdir(".velmo");
    home.write(".velmo/option.cfg", "Common.LCD.Expansion=3\n");
    TempDir out;
    const HeadlessRun fromHome =
        runHeadless({"--home", home.root(), "--screenshot", out.path("a.png"), example("drawing")});
    ASSERT_EQ(fromHome.status, 0) << fromHome.err;
    // The screen of 102 x 64 dots, three times as large: 306 x 192.
    EXPECT_EQ(pngSize(TempDir::read(out.path("a.png"))), (std::pair{306u, 192u}));
    // --set wins over the file.
    const HeadlessRun overridden =
        runHeadless({"--home", home.root(), "--set", "Common.LCD.Expansion=1", "--screenshot",
                     out.path("b.png"), example("drawing")});
    ASSERT_EQ(overridden.status, 0) << overridden.err;
    EXPECT_EQ(pngSize(TempDir::read(out.path("b.png"))), (std::pair{102u, 64u}));
}

TEST(Headless, TraceAndScreenshot) {
    TempDir dir;
    const std::string png = dir.path("shot.png");
    const HeadlessRun run =
        runHeadless({"--trace", "--screenshot", png, "--slices", "2", example("drawing")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("008000: "), std::string::npos); // the first instruction
    const std::string bytes = TempDir::read(png);
    // Guards the substr below, which throws on an empty string. It starts at 1 because the first
    // byte of a PNG signature is not a letter.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

} // namespace
