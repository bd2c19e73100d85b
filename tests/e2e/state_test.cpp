// A run saved at slice k and resumed from its state in a new process ends byte for byte like
// the run that was never interrupted: screen, registers, device RAM, the files on the root and
// the sound.
#include "headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Key {
    uint64_t slice;
    const char* code;
};

struct Case {
    std::string name;
    std::string program; // host path of the .exf
    uint64_t n;          // slices of the whole run
    uint64_t k;          // where it is saved
    std::vector<Key> keys;
};

// The busy program (tests/support/busy.s), assembled into dir.
std::string busyProgram(const TempDir& dir) {
    const std::string exf = dir.path("busy.exf");
    const std::string cmd = std::string(VELMO_BINARY_DIR) + "/velmo-as -o " + quoted(exf) + " " +
                            quoted(std::string(VELMO_SOURCE_DIR) + "/tests/support/busy.s");
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return exf;
}

// Every file under root by its relative path, with its bytes.
std::map<std::string, std::string> files(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            out[std::filesystem::relative(e.path(), root).string()] =
                TempDir::read(e.path().string());
        }
    }
    return out;
}

// The samples of a WAV file written by --wav.
std::string samples(const std::string& wav) {
    const std::string b = TempDir::read(wav);
    return b.size() >= 44 ? b.substr(44) : std::string();
}

std::vector<std::string> keyArgs(const std::vector<Key>& keys, uint64_t from, uint64_t to) {
    std::vector<std::string> args;
    for (const Key& key : keys) {
        if (key.slice >= from && key.slice < to) {
            args.push_back("--key");
            args.push_back(std::to_string(key.slice - from) + ":" + key.code);
        }
    }
    return args;
}

const std::vector<std::string> outputs = {"--dump-screen", "--dump-regs", "--dump-mem",
                                          "0:0x120000"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs the case whole in one root, then to k and on from its state in another, and compares.
void checkExact(const Case& c) {
    SCOPED_TRACE(c.name + " (n " + std::to_string(c.n) + ", k " + std::to_string(c.k) + ")");
    TempDir whole;
    TempDir split;
    const std::string program = std::filesystem::path(c.program).filename().string();
    // The program twice (a search finds both), its times fixed: the DTA reports them.
    const auto time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    for (const TempDir* root : {&whole, &split}) {
        for (const std::string& name : {program, std::string("other.exf")}) {
            std::filesystem::copy_file(c.program, root->path(name));
            std::filesystem::last_write_time(root->path(name), time);
        }
    }
    const std::string clock = "2025-06-07 08:09:10";
    TempDir work;

    const HeadlessRun a = runHeadless(
        std::vector<std::string>{"--root", whole.root(), "--clock", clock, "--slices",
                                 std::to_string(c.n), "--wav", work.path("a.wav")} +
        keyArgs(c.keys, 0, c.n) + outputs + std::vector<std::string>{whole.path(program)});
    ASSERT_EQ(a.status, 0) << a.err;

    const std::string state = work.path("k.vst");
    const HeadlessRun b =
        runHeadless(std::vector<std::string>{"--root", split.root(), "--clock", clock, "--slices",
                                             std::to_string(c.k), "--wav", work.path("b.wav"),
                                             "--save-state", state} +
                    keyArgs(c.keys, 0, c.k) + std::vector<std::string>{split.path(program)});
    ASSERT_EQ(b.status, 0) << b.err;
    const HeadlessRun rest = runHeadless(
        std::vector<std::string>{"--root", split.root(), "--load-state", state, "--slices",
                                 std::to_string(c.n - c.k), "--wav", work.path("c.wav")} +
        keyArgs(c.keys, c.k, c.n) + outputs);
    ASSERT_EQ(rest.status, 0) << rest.err;
    EXPECT_EQ(rest.err, "");

    EXPECT_TRUE(rest.out == a.out) << "screen, registers or RAM differ";
    std::map<std::string, std::string> wholeFiles = files(whole.root());
    EXPECT_TRUE(wholeFiles == files(split.root())) << "files on the root differ";
    EXPECT_TRUE(samples(work.path("a.wav")) ==
                samples(work.path("b.wav")) + samples(work.path("c.wav")))
        << "sound differs";
}

TEST(SaveState, EveryExampleResumesExactlyFromAStateInANewProcess) {
    const char* const examples[] = {"clock",     "clockface", "demo", "dialogs",  "drawing",
                                    "files",     "keys",      "menu", "settings", "strings",
                                    "textentry", "timers",    "tune"};
    // A button at 50 and another at 140 (a press, then its release a slice later), k between.
    const std::vector<Key> keys = {
        {50, "0x2008"}, {51, "0x4008"}, {140, "0x2080"}, {141, "0x4080"}};
    for (const char* name : examples) {
        checkExact({name, example(name), 200, 97, keys});
    }
}

// golden/demo_format1.vst is the demo saved at slice 97 of the run below by the last build that
// wrote format 1 (every byte of RAM and the planes); it goes on as the run does today. It holds
// the demo's code, so it matches examples/demo.s as it was then.
TEST(SaveState, AStateOfTheFirstFormatStillResumesExactly) {
    TempDir whole;
    TempDir split;
    std::filesystem::copy_file(example("demo"), whole.path("demo.exf"));
    const std::vector<Key> keys = {
        {50, "0x2008"}, {51, "0x4008"}, {140, "0x2080"}, {141, "0x4080"}};
    const HeadlessRun a = runHeadless(
        std::vector<std::string>{"--root", whole.root(), "--clock", "2025-06-07 08:09:10",
                                 "--slices", "200"} +
        keyArgs(keys, 0, 200) + outputs + std::vector<std::string>{whole.path("demo.exf")});
    ASSERT_EQ(a.status, 0) << a.err;
    const std::string state = std::string(VELMO_SOURCE_DIR) + "/tests/e2e/golden/demo_format1.vst";
    const HeadlessRun rest = runHeadless(
        std::vector<std::string>{"--root", split.root(), "--load-state", state, "--slices", "103"} +
        keyArgs(keys, 97, 200) + outputs);
    ASSERT_EQ(rest.status, 0) << rest.err;
    EXPECT_TRUE(rest.out == a.out) << "screen, registers or RAM differ";
}

TEST(SaveState, ProgramsSavedInTheMiddleOfThingsResumeExactly) {
    TempDir dir;
    const std::string busy = busyProgram(dir);
    const std::vector<Key> enter = {{90, "0x2008"}, {91, "0x4008"}};
    // The timer's period is 5 ticks, a note lasts 6 to 36 slices, the blinking phase 32
    // frames; the rounds write a byte a slice and take the next entry of the search every 16th
    // round; after about 50 slices the program waits for a button.
    const std::vector<Case> cases = {
        {"a timer thread mid-period", busy, 120, 13, enter},
        {"a melody mid-note", busy, 120, 21, enter},
        {"a blinking region mid-phase", busy, 120, 47, enter},
        {"a file open mid-write", busy, 120, 30, enter},
        {"a search between find-first and find-next", busy, 120, 5, enter},
        {"a key wait", busy, 120, 75, enter},
        {"a press split by the save", busy, 120, 91, enter},
    };
    for (const Case& c : cases) {
        checkExact(c);
    }
}

TEST(SaveState, TheStatesProgramMustBeTheOneNamedAndABadStateIsAStatusTwo) {
    TempDir dir;
    const std::string busy = busyProgram(dir);
    const std::string state = dir.path("s.vst");
    ASSERT_EQ(
        runHeadless({"--root", dir.root(), "--slices", "10", "--save-state", state, busy}).status,
        0);
    EXPECT_EQ(
        runHeadless({"--root", dir.root(), "--load-state", state, "--slices", "1", busy}).status, 0)
        << "the same program";
    const HeadlessRun other = runHeadless(
        {"--root", dir.root(), "--load-state", state, "--slices", "1", example("keys")});
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("leave FILE out"), std::string::npos) << other.err;
    EXPECT_EQ(runHeadless({"--load-state", state, "--clock", "2025-01-01 00:00:00"}).status, 1);

    // The magic and the version, then the file ends.
    const std::string bad =
        dir.write("bad.vst", std::string("VELMOST\x1a\x01\x00\x00\x00\x05", 13));
    const HeadlessRun refused = runHeadless({"--root", dir.root(), "--load-state", bad});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("bad.vst cannot be loaded: the file is cut short"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(runHeadless({"--root", dir.root(), "--load-state", dir.path("none.vst")}).status, 2);
}

TEST(SaveState, AReplayMayStartFromAState) {
    TempDir dir;
    const std::string busy = busyProgram(dir);
    const std::string state = dir.path("start.vst");
    ASSERT_EQ(runHeadless({"--root", dir.root(), "--clock", "2025-01-01 00:00:00", "--slices", "60",
                           "--save-state", state, busy})
                  .status,
              0);
    const std::string replay =
        dir.write("r.txt", "velmo-replay 1\nprogram " + busy + "\nsha256 " + std::string(64, '0') +
                               "\nstate start.vst\nend 40\n10 press enter\n"
                               "11 release enter\n");
    const HeadlessRun played =
        runHeadless({"--root", dir.root(), "--replay", replay, "--force", "--stats"});
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_NE(played.out.find("end ended"), std::string::npos)
        << "the state waited for the button the replay pressed: " << played.out;
}

} // namespace

namespace {

// The files of dir, hidden ones included, by name.
std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SaveState, ASaveCutShortByTheFileSizeLimitKeepsTheOldStateAndSaysSo) {
    TempDir dir;
    const std::string busy = busyProgram(dir);
    dir.mkdir("root");
    dir.mkdir("states");
    const std::string state = dir.path("states/s.vst");
    ASSERT_EQ(
        runHeadless({"--root", dir.path("root"), "--slices", "5", "--save-state", state, busy})
            .status,
        0);
    const std::string old = TempDir::read(state);
    ASSERT_GT(old.size(), 4096u) << "the state must not fit in the limit below";

    // 8 blocks of 512 bytes: the program's few bytes fit, the state does not.
    const HeadlessRun cut =
        runHeadless({"--root", dir.path("root"), "--slices", "20", "--save-state", state, busy}, {},
                    "ulimit -f 8");
    EXPECT_EQ(cut.status, 1) << "not killed by the limit's signal: " << cut.err;
    EXPECT_NE(cut.err.find("cannot write the state " + state), std::string::npos) << cut.err;
    EXPECT_EQ(TempDir::read(state), old);
    EXPECT_EQ(names(dir.path("states")), std::vector<std::string>{"s.vst"})
        << "no temporary file left behind";
}

} // namespace

namespace {

// How to run a command as a user without root's overrides of permissions: nothing when this
// is no root, setpriv to nobody when it is and can; nullopt when neither.
std::optional<std::string> asUnprivileged() {
    if (::geteuid() != 0) {
        return std::string();
    }
    const std::string setpriv = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    if (std::system((setpriv + " true >/dev/null 2>&1").c_str()) != 0) {
        return std::nullopt;
    }
    return setpriv + " ";
}

TEST(SaveState, AFolderThatTakesNoNewFileIsFoundBeforeTheRun) {
    const auto prefix = asUnprivileged();
    if (!prefix) {
        GTEST_SKIP() << "no way to drop root's permissions (setpriv)";
    }
    TempDir dir;
    std::filesystem::permissions(dir.root(), std::filesystem::perms::all);
    const std::string busy = busyProgram(dir);
    dir.mkdir("root");
    dir.mkdir("home");
    std::filesystem::permissions(dir.path("root"), std::filesystem::perms::all);
    std::filesystem::permissions(dir.path("home"), std::filesystem::perms::all);
    // The state itself may be written, but not the temporary file beside it.
    dir.mkdir("states");
    const std::string state = dir.write("states/s.vst", "old state");
    std::filesystem::permissions(
        state, std::filesystem::perms::all & ~std::filesystem::perms::others_exec &
                   ~std::filesystem::perms::group_exec & ~std::filesystem::perms::owner_exec);
    std::filesystem::permissions(dir.path("states"), std::filesystem::perms::owner_all |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::group_exec |
                                                         std::filesystem::perms::others_read |
                                                         std::filesystem::perms::others_exec);
    const std::string cmd = *prefix + "env HOME=" + quoted(dir.path("home")) + " " +
                            quoted(std::string(VELMO_BINARY_DIR) + "/velmo-headless") + " --root " +
                            quoted(dir.path("root")) + " --slices 5 --stats --save-state " +
                            quoted(state) + " " + quoted(busy) + " >" + quoted(dir.path("out")) +
                            " 2>" + quoted(dir.path("err"));
    const int raw = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << TempDir::read(dir.path("err"));
    EXPECT_NE(TempDir::read(dir.path("err"))
                  .find("Cannot write --save-state " + state + ": the folder " +
                        dir.path("states") + " is not writable"),
              std::string::npos)
        << TempDir::read(dir.path("err"));
    EXPECT_EQ(TempDir::read(dir.path("out")), "") << "no run: no --stats line";
    EXPECT_EQ(TempDir::read(state), "old state");
}

} // namespace

namespace {

// A state is never written that could not be loaded: settings a state cannot keep are refused
// before the run.
TEST(SaveState, SettingsAStateCannotKeepAreRefusedBeforeTheRun) {
    struct Case {
        const char* setting;
        bool saved;
    } cases[] = {
        {"Common.Speed.CpuSpeed=1", true},       {"Common.Speed.CpuSpeed=100000", true},
        {"Common.Speed.CpuSpeed=0", false},      {"Common.Speed.CpuSpeed=-5", false},
        {"Common.Speed.CpuSpeed=100001", false}, {"Common.LCD.AfterImageTime=0", true},
        {"Common.LCD.AfterImageTime=-1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        TempDir dir;
        const std::string state = dir.path("s.vst");
        const HeadlessRun save =
            runHeadless({"--root", dir.root(), "--set", c.setting, "--slices", "3", "--stats",
                         "--save-state", state, example("clock")});
        if (c.saved) {
            ASSERT_EQ(save.status, 0) << save.err;
            const HeadlessRun load =
                runHeadless({"--root", dir.root(), "--load-state", state, "--slices", "3"});
            EXPECT_EQ(load.status, 0) << "a state it wrote: " << load.err;
        } else {
            EXPECT_EQ(save.status, 1);
            EXPECT_NE(save.err.find("a state keeps Common.Speed.CpuSpeed from 1 to 100000"),
                      std::string::npos)
                << save.err;
            EXPECT_EQ(save.out, "") << "refused before the run";
            EXPECT_FALSE(std::filesystem::exists(state));
        }
    }
}

} // namespace

namespace {

TEST(SaveState, AReplaysStateThatCannotBeLoadedIsAStatusTwoWithOrWithoutFile) {
    TempDir dir;
    const std::string replay =
        dir.write("r.txt", "velmo-replay 1\nprogram x.exf\nsha256 " + std::string(64, '0') +
                               "\nstate missing.vst\nend 5\n");
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "FILE given" : "FILE from the state");
        std::vector<std::string> args = {"--root", dir.root(), "--replay", replay, "--force"};
        if (withFile) {
            args.push_back(example("files"));
        }
        const HeadlessRun run = runHeadless(args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("missing.vst"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("cannot be loaded"), std::string::npos) << run.err;
    }
}

} // namespace
