/*
 * Checks how the runner's command line becomes a HeadlessOptions: what parse fills in, what it
 * refuses with a UsageError, and when it returns an empty optional because it has just printed
 * text. The helper parse() builds argv from literal arguments; the table-driven tests build it
 * themselves, since their arguments sit in vectors. Two later steps work on the parsed object and
 * are checked apart from parsing: outputProblem() describes a clash between files and gives an
 * empty string when there is none, and applySettings() carries the --set pairs into an Option.
 */
#include "host/headless/headlessoptions.h"

#include "option/option.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Puts the program name at argv[0], where main would find it, so the listed arguments start at
// index 1. No null pointer follows the last one, so argc is what bounds the list. A UsageError
// passes straight through to the caller.
std::optional<HeadlessOptions> parse(std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"velmo-headless"};
    argv.insert(argv.end(), args);
    return HeadlessOptions::parse(static_cast<int>(argv.size()), argv.data());
}

TEST(HeadlessOptions, DefaultsAndEveryOption) {
    const auto plain = parse({"prog.exf"});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->file, "prog.exf");
    // At 64 slices a second, 38400 slices are 600 seconds of emulated time.
    EXPECT_EQ(plain->slices, 38400u);
    EXPECT_FALSE(plain->dumpScreen || plain->dumpRegs || plain->trace || plain->stats);

    // The key events are given out of order on purpose, for slices 3, 2 and 0, so that the
    // comparison below fails if they are not sorted. --key gives one event with the code as
    // written, while --press adds 0x2000 for the press and 0x4000 for the release: enter is 0x08,
    // so 3:enter becomes 0x2008 in slice 3 and 0x4008 in slice 4.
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
    // The key ends at the first '=', and later ones belong to the value: RootDirectory=/a=b gives
    // "/a=b".
    EXPECT_EQ(all->settings,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Common.Speed.CpuSpeed", "50"}, {"Common.Directory.RootDirectory", "/a=b"}}));
    EXPECT_EQ(all->slices, 640u);
    // Presses give a press and, a slice later, a release; all in slice order.
    EXPECT_EQ(all->keys, (std::vector<KeyEvent>{
                             {0, 0x2080}, {1, 0x4080}, {2, 0x8000}, {3, 0x2008}, {4, 0x4008}}));
    ASSERT_TRUE(all->clock);
    // 2024 is a leap year, so 29 February is accepted here; the same day of 2023 is among the
    // usage errors below.
    EXPECT_EQ(*all->clock, (ClockTime{2024, 2, 29, 23, 59, 58}));
    EXPECT_TRUE(all->dumpScreen && all->dumpRegs && all->trace && all->stats);
    // Address and length are each read as hex or decimal, so 16:0x10 means 16 bytes from address
    // 16.
    EXPECT_EQ(all->dumpMem, (std::vector<MemoryDump>{{0x1000, 32}, {16, 16}}));
    EXPECT_EQ(all->screenshot, "s.png");
    EXPECT_EQ(all->wav, "s.wav");
    EXPECT_EQ(all->file, "data.txt");
}

TEST(HeadlessOptions, UsageErrorsNameWhatWasWrong) {
    // mentions is a part of the message that has to appear, mostly the option or the value at
    // fault. Several cases sit just past a boundary: 0x10000 is one more than 16 bits hold, hour
    // 24 is one past the last, and a range from 0x9000 down to 0x8000 has its ends swapped.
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
        {{"--trace-regs", "p.exf"}, "go with --trace"},
        {{"--trace", "--trace-range", "0x9000", "p.exf"}, "--trace-range"},
        {{"--trace", "--trace-range", "0x9000-0x8000", "p.exf"}, "A <= B"},
        {{"--trace", "--trace-limit", "many", "p.exf"}, "--trace-limit"},
        {{"--log-calls", "c.txt", "--log-call-groups", "lcd,dos", "p.exf"}, "no group 'dos'"},
        {{"--log-call-groups", "lcd", "p.exf"}, "goes with --log-calls"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"velmo-headless"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        try {
            HeadlessOptions::parse(static_cast<int>(argv.size()), argv.data());
            // Reached when parse accepted the arguments. ADD_FAILURE does not leave the function,
            // so the remaining cases still run. The first case has no arguments, and args[0] must
            // not be touched for it.
            ADD_FAILURE() << "accepted: " << (c.args.empty() ? "" : c.args[0]);
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

TEST(HeadlessOptions, UntilConditionsAndExitCodeSources) {
    using Kind = UntilCondition::Kind;
    // The address space ends at 0x11ffff: a 24-bit value at 0x11fffd takes the bytes 0x11fffd to
    // 0x11ffff and just fits. The conditions stay in the order given, each with its text as typed.
    const auto o =
        parse({"--until", "pc=0x8010", "--until", "pc=main.loop", "--until", "mem:0x9000=7",
               "--until", "mem:0x9000:16=0xbeef", "--until", "mem:0x11fffd:24=0xffffff", "--until",
               "end", "--until", "idle=64", "--exit-code-from", "d3", "p.exf"});
    ASSERT_TRUE(o);
    // Sets the fields one by one, including those the kind has no use for, because the comparison
    // of the vectors looks at them too. Such fields are expected at their defaults: 8 bits and
    // zero or empty for the rest. A pc= label keeps address 0 here, since parsing has no symbols
    // to look it up in.
    auto make = [](Kind kind, const char* text, const char* label, uint32_t address, int bits,
                   uint32_t value, uint64_t slices) {
        UntilCondition c;
        c.kind = kind;
        c.text = text;
        c.label = label;
        c.address = address;
        c.bits = bits;
        c.value = value;
        c.slices = slices;
        return c;
    };
    const std::vector<UntilCondition> expected{
        make(Kind::Pc, "pc=0x8010", "", 0x8010, 8, 0, 0),
        make(Kind::Pc, "pc=main.loop", "main.loop", 0, 8, 0, 0),
        make(Kind::Memory, "mem:0x9000=7", "", 0x9000, 8, 7, 0),
        make(Kind::Memory, "mem:0x9000:16=0xbeef", "", 0x9000, 16, 0xbeef, 0),
        make(Kind::Memory, "mem:0x11fffd:24=0xffffff", "", 0x11fffd, 24, 0xffffff, 0),
        make(Kind::End, "end", "", 0, 8, 0, 0),
        make(Kind::Idle, "idle=64", "", 0, 8, 0, 64),
    };
    EXPECT_EQ(o->until, expected);
    // A register source carries the name and address 0, a memory source an empty name and the
    // address. An empty optional means the option was not given.
    EXPECT_EQ(o->exitCodeFrom, (ExitCodeSource{"d3", 0}));
    EXPECT_EQ(parse({"--exit-code-from", "mem:0x9000", "p"})->exitCodeFrom,
              (ExitCodeSource{"", 0x9000}));
    EXPECT_FALSE(parse({"p"})->exitCodeFrom);

    // Each pair is one option with a value it must refuse. 256 does not fit the 8 bits used when
    // no width is given, 32 is not an accepted width, and a 16-bit value at 0x11ffff would need a
    // byte at 0x120000, beyond the end of memory. 9lives is neither a number nor a label, as it
    // starts with a digit.
    const std::vector<std::vector<const char*>> wrong{
        {"--until", "pc="},
        {"--until", "pc=9lives"},
        {"--until", "pc=0x120000"},
        {"--until", "mem:0x9000"},
        {"--until", "mem:0x9000=256"},
        {"--until", "mem:x=1"},
        {"--until", "mem:0x9000:32=1"},
        {"--until", "mem:0x11ffff:16=1"},
        {"--until", "idle=0"},
        {"--until", "idle"},
        {"--until", "forever"},
        {"--exit-code-from", "d4"},
        {"--exit-code-from", "mem:0x120000"},
        {"--exit-code-from", "sp"},
    };
    for (const auto& args : wrong) {
        std::vector<const char*> argv{"velmo-headless", args[0], args[1], "p.exf"};
        try {
            HeadlessOptions::parse(static_cast<int>(argv.size()), argv.data());
            ADD_FAILURE() << "accepted: " << args[1];
        } catch (const UsageError& e) {
            // The message has to name the option, whichever part of its value was refused.
            EXPECT_NE(std::string(e.what()).find(args[0]), std::string::npos) << e.what();
        }
    }
}

TEST(HeadlessOptions, TraceCallLogAndDebugOptions) {
    // --trace and --log-calls have to be present here: --trace-regs is refused without the first
    // and --log-call-groups without the second.
    const auto o = parse({"--trace", "--trace-regs", "--trace-file", "t.txt", "--trace-range",
                          "0x8000-0x80ff", "--trace-limit", "100", "--log-calls", "c.txt",
                          "--log-call-groups", "ravuz,bios", "--debug", "p.exf"});
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->trace && o->traceRegs && o->debug);
    EXPECT_EQ(o->traceFile, "t.txt");
    EXPECT_EQ(o->traceLow, 0x8000u);
    EXPECT_EQ(o->traceHigh, 0x80FFu);
    EXPECT_EQ(o->traceLimit, 100u);
    EXPECT_EQ(o->logCalls, "c.txt");
    // The group list is split at the commas and keeps its order.
    EXPECT_EQ(o->logCallGroups, (std::vector<std::string>{"ravuz", "bios"}));
    const auto plain = parse({"p.exf"});
    EXPECT_EQ(plain->traceLimit, HeadlessOptions::defaultTraceLimit);
    EXPECT_FALSE(plain->debug);
}

TEST(HeadlessOptions, HelpIsPrintedAndNothingRuns) {
    // GoogleTest allows one capture of stdout at a time, so the text is fetched, which ends the
    // capture, before the next one starts.
    testing::internal::CaptureStdout();
    const auto help = parse({"--help"});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(help);
    EXPECT_NE(out.find("Usage: velmo-headless [options] FILE"), std::string::npos);
    EXPECT_NE(out.find("Exit status:\n  0  the run ended"), std::string::npos);
    // The leading newline and two spaces tie each number to the start of a row in the status
    // table, so a digit elsewhere in the help text does not count.
    for (const char* status : {"\n  1  ", "\n  2  ", "\n  3  ", "\n  4  ", "\n  5  "}) {
        EXPECT_NE(out.find(status), std::string::npos) << status;
    }

    testing::internal::CaptureStdout();
    // --version takes effect even with a FILE after it: the text is printed and there is still
    // nothing to run.
    const auto version = parse({"--version", "program.exf"});
    EXPECT_FALSE(version);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "velmo-headless " VELMO_VERSION "\n");
}

// Outputs are checked before the run: each must be writable and none may be an input or
// another output, whatever name reaches it.
TEST(HeadlessOptions, OutputsAreCheckedBeforeTheRun) {
    TempDir dir;
    const std::string program = dir.write("p.exf", "x");
    dir.mkdir("sub");
    dir.link("alias.exf", program);
    // The program is reached here by its own path, through a folder and back with "..", and
    // through a link; all three must be recognised as the same file. The names x.png and
    // missing/s.png do not exist, so the check cannot rely on the output being there.
    struct Case {
        std::vector<std::string> args;
        const char* problem; // empty: none
    } cases[] = {
        {{"--screenshot", dir.path("s.png"), "--wav", dir.path("s.wav")}, ""},
        {{"--screenshot", program}, "would overwrite the program"},
        {{"--wav", dir.path("sub/../p.exf")}, "would overwrite the program"},
        {{"--screenshot", dir.path("alias.exf")}, "would overwrite the program"},
        {{"--screenshot", dir.path("x.png"), "--wav", dir.path("x.png")}, "also the file of"},
        {{"--screenshot", dir.path("missing/s.png")}, "does not exist"},
        {{"--wav", dir.path("sub")}, "not a regular file"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"velmo-headless"};
        for (const std::string& a : c.args) {
            // argv borrows these strings; they belong to the case table and outlive the call.
            argv.push_back(a.c_str());
        }
        argv.push_back(program.c_str());
        // Parsing succeeds even for clashing files, so the clash has to be asked for with
        // outputProblem().
        const auto options = HeadlessOptions::parse(static_cast<int>(argv.size()), argv.data());
        ASSERT_TRUE(options);
        const std::string problem = options->outputProblem();
        // The empty case needs its own test, because find("") succeeds in any text and would let
        // an unexpected problem pass.
        if (*c.problem == 0) {
            EXPECT_EQ(problem, "") << c.args[1];
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.args[1] << ": " << problem;
        }
    }
}

// Names relative to the current directory, of files that may not exist yet, and the files
// read beside the program and the options: the symbols and the configuration.
TEST(HeadlessOptions, AnOutputNamedAnotherWayIsStillTheSameFile) {
    // p.sym and the files under home/.velmo are not named as inputs on the command line: the first
    // follows from p.exf, the others from --home. velmo.ini is protected although it is not
    // created here.
    TempDir dir;
    dir.write("p.exf", "x");
    dir.write("p.sym", "start 0x8000\n");
    dir.mkdir("sub");
    dir.mkdir("home/.velmo");
    dir.write("home/.velmo/option.cfg", "");
    struct Case {
        std::vector<std::string> args;
        const char* problem; // empty: none
    } cases[] = {
        {{"--trace", "--trace-file", "x.log", "--log-calls", "./x.log"}, "also the file of"},
        {{"--screenshot", "sub/../new.png", "--report", "new.png"}, "also the file of"},
        {{"--trace", "--trace-file", "x.log", "--log-calls", "y.log"}, ""},
        {{"--save-state", "./p.exf"}, "would overwrite the program"},
        {{"--trace", "--trace-file", "p.sym"}, "would overwrite the symbol file p.sym"},
        {{"--log-calls", "./sub/../p.sym"}, "would overwrite the symbol file"},
        {{"--home", "home", "--report", "home/.velmo/option.cfg"},
         "would overwrite the configuration file"},
        {{"--home", "home", "--wav", "./home/.velmo/velmo.ini"},
         "would overwrite the configuration file"},
    };
    const std::filesystem::path before = std::filesystem::current_path();
    // Names such as ./x.log mean files in dir only while it is the current directory, so both
    // parse and outputProblem run before the old one is put back. The setting belongs to the whole
    // process, and other tests would inherit it.
    std::filesystem::current_path(dir.root());
    for (const Case& c : cases) {
        std::vector<const char*> argv{"velmo-headless"};
        for (const std::string& a : c.args) {
            argv.push_back(a.c_str());
        }
        argv.push_back("p.exf");
        const auto options = HeadlessOptions::parse(static_cast<int>(argv.size()), argv.data());
        ASSERT_TRUE(options);
        const std::string problem = options->outputProblem();
        if (*c.problem == 0) {
            EXPECT_EQ(problem, "") << c.args.back();
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos)
                << c.args.back() << ": " << problem;
        }
    }
    std::filesystem::current_path(before);
}

TEST(HeadlessOptions, AnEmptyValueIsAUsageError) {
    for (const char* option :
         {"--root", "--home", "--set", "--slices", "--screenshot", "--wav", "--report",
          "--expect-screen", "--replay", "--save-state", "--load-state", "--log-calls", "--until",
          "--dump-mem", "--press", "--clock", "--exit-code-from"}) {
        try {
            parse({option, "", "p.exf"});
            ADD_FAILURE() << option << " \"\" accepted";
        } catch (const UsageError& e) {
            // The whole message is compared, so an empty value must be caught before the option's
            // own reading of it: --slices "" may not complain about a number instead.
            EXPECT_EQ(std::string(e.what()), std::string(option) + ": an empty value");
        }
    }
    EXPECT_THROW(parse({"--slices", "3", ""}), UsageError) << "an empty FILE";
    // p.exf must be taken as the FILE here and not swallowed as a value of --dump-screen.
    EXPECT_TRUE(parse({"--dump-screen", "p.exf"})) << "flags take no value";
}

TEST(HeadlessOptions, SettingsGoThroughTheOptionStore) {
    Option options;
    // The temporary optional lives to the end of the full expression, long enough for
    // applySettings to write into options, which outlasts it.
    parse({"--set", "Common.Speed.CpuSpeed=200", "--set", "Common.LCD.Expansion=3", "p"})
        ->applySettings(options);
    EXPECT_EQ(options.get_cpu_speed(), 200);
    EXPECT_EQ(options.get_expansion(), 3);
    try {
        // The setting has the right key=value form, so what is wrong is the key itself. The try
        // covers both calls, and the message must quote the key in full.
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
