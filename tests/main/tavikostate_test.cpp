#include "base/serializer.h"
#include "directory/unixdirectory.h"
#include "filer/marloini.h"
#include "isa/assembler.h"
#include "lcd/fakelcd.h"
#include "main/exffile.h"
#include "main/taviko.h"
#include "memory/memorycpu.h"
#include "ravuz/fdmgr.h"
#include "ravuz/ravuz_findfile.h"
#include "sound/sdsound.h"
#include "support/tempdir.h"
#include "thread/thread.h"
#include "wbios/watchdt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every block the mixer hands over.
class RecordingSound : public SDSound {
public:
    std::vector<unsigned char> bytes;

protected:
    int openDevice() override { return 0; }
    int writeBlock(const unsigned char* block, int length) override {
        bytes.insert(bytes.end(), block, block + length);
        return length;
    }
};

// A search over numbered entries: its DTA names the step it is at.
class CountingSearch : public SDFindFile {
public:
    using SDFindFile::SDFindFile;
    int findFirst() override { return entry(); }
    int findNext() override { return entry(); }

private:
    int entry() {
        std::snprintf(dta.name, sizeof dta.name, "E%u.TXT", getSteps());
        return 0;
    }
};

// A search of two entries that counts the calls made of it.
class ShortSearch : public SDFindFile {
public:
    ShortSearch(const char* path, unsigned char attrib, uint64_t* calls)
        : SDFindFile(path, attrib), calls(calls) {}
    int findFirst() override { return entry(); }
    int findNext() override { return entry(); }

private:
    int entry() {
        ++*calls;
        return getSteps() <= 2 ? 0 : 2;
    }
    uint64_t* calls;
};

std::tm day(int hour) {
    std::tm t{};
    t.tm_year = 2025 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 6;
    t.tm_hour = hour;
    return t;
}

// A machine over one root with the busy program (tests/support/busy.s), its sound recorded.
class State : public ::testing::Test {
protected:
    State() {
        options.set_root_directory(root.root().c_str());
        options.set_enable_sound(true);
        Assembler as;
        EXPECT_TRUE(as.assembleFile(std::string(VELMO_SOURCE_DIR) + "/tests/support/busy.s"))
            << (as.errors().empty() ? "" : as.errors()[0]);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(as.exf("start", &bytes));
        program = root.write("busy.exf", std::string(bytes.begin(), bytes.end()));
    }

    struct Machine {
        std::unique_ptr<UnixDirectory> directory;
        std::unique_ptr<RecordingSound> sound = std::make_unique<RecordingSound>();
        std::unique_ptr<Taviko> taviko;
        PinnedClock* clock = nullptr;
        Taviko* operator->() const { return taviko.get(); }
        void run(int slices) {
            for (int i = 0; i < slices; ++i) {
                taviko->runSlice();
            }
        }
    };
    Machine machine(int hour = 9) {
        Machine m;
        m.directory = std::make_unique<UnixDirectory>(root.root().c_str());
        auto clock = std::make_unique<PinnedClock>(day(hour));
        m.clock = clock.get();
        m.taviko = std::make_unique<Taviko>(m.directory.get(), options, &ini, std::move(clock));
        m.taviko->setSDLcd(&lcd);
        m.taviko->setSDSound(m.sound.get());
        m.taviko->setFindFiles([](const char* pattern, unsigned char attrib) {
            return std::unique_ptr<SDFindFile>(std::make_unique<CountingSearch>(pattern, attrib));
        });
        return m;
    }
    // A machine that ran the busy program for k slices.
    Machine busy(int k) {
        Machine m = machine();
        m->load(program.c_str());
        m.run(k);
        return m;
    }

    TempDir root;
    Option options;
    MarloIni ini;
    FakeLcd lcd;
    std::string program;
};

TEST_F(State, ALoadedStateSavesAsItWasAndRunsOnAsTheMachineItCameFrom) {
    Machine a = busy(40);
    ASSERT_EQ(a->getThreadList()->size(), 3u) << "main thread, timer thread and melody";
    const std::vector<uint8_t> saved = a->saveState();

    Machine b = machine(17); // another clock, another time
    EXPECT_TRUE(b->loadState(saved).empty());
    EXPECT_EQ(b->saveState(), saved);
    EXPECT_EQ(b.clock->now().tm_hour, a.clock->now().tm_hour);
    EXPECT_EQ(b->getExfFile()->getPc(), a->getExfFile()->getPc());

    // On together, slice by slice (the file is theirs to share: the same bytes at the same
    // places), a button pressed in both once the program waits for it.
    const std::size_t soundBefore = a.sound->bytes.size();
    for (int slice = 0; slice < 120; ++slice) {
        if (slice == 60) {
            a->postKey(0x2008);
            b->postKey(0x2008);
        }
        a->runSlice();
        b->runSlice();
        if (slice % 64 == 0) {
            a.clock->advance(1);
            b.clock->advance(1);
        }
    }
    EXPECT_EQ(b->saveState(), a->saveState());
    EXPECT_EQ(b.sound->bytes, std::vector<unsigned char>(a.sound->bytes.begin() + soundBefore,
                                                         a.sound->bytes.end()));
    EXPECT_EQ(*b->getState(), tavikostate::idle) << "the program saw the button and ended";
    std::ifstream log(root.path("log.txt"), std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(log)), {});
    EXPECT_EQ(written.size(), 49u);
}

// Refused states, made from a good one: each leaves the running machine as it was.
TEST_F(State, ARefusedStateLeavesTheMachineUntouched) {
    const std::vector<uint8_t> good = busy(40)->saveState();
    struct Case {
        std::string what;
        std::vector<uint8_t> state;
    };
    std::vector<Case> cases;
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{3}, std::size_t{100}, good.size() / 2, good.size() - 1}) {
        cases.push_back({"cut at " + std::to_string(cut), {good.begin(), good.begin() + cut}});
    }
    auto changed = [&](std::size_t at, uint8_t value) {
        std::vector<uint8_t> bad = good;
        bad[at] = value;
        return bad;
    };
    cases.push_back({"a tag", changed(0, 'X')});
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({"data after the end", longer});
    // The section lengths, each one too long: the sections after it no longer line up.
    for (const char* tag : {"MACH", "THRD", "LCD ", "KEYS", "HOST"}) {
        const auto at = std::search(good.begin(), good.end(), tag, tag + 4) - good.begin();
        ASSERT_LT(static_cast<std::size_t>(at), good.size()) << tag;
        cases.push_back({std::string(tag) + " length", changed(at + 4, good[at + 4] + 1)});
    }
    // The open file, renamed to one outside the root (same length, so nothing else moves).
    const std::string name = "log.txt";
    const auto file = std::search(good.begin(), good.end(), name.begin(), name.end());
    ASSERT_NE(file, good.end());
    std::vector<uint8_t> outside = good;
    std::memcpy(outside.data() + (file - good.begin()), "../x.tx", 7);
    cases.push_back({"a file outside the root", outside});
    // The main thread's state (after its kind, id, start, stack, kernel stack and registers).
    const std::string threads = "THRD";
    const auto thrd = std::search(good.begin(), good.end(), threads.begin(), threads.end());
    const std::size_t mainState = (thrd - good.begin()) + 8 + 4 + 1 + 16 + 8 * 4 + 4 + 2 + 2;
    cases.push_back({"a thread state", changed(mainState, 9)});
    // The main thread's start, no longer where its return is watched: the run would stop at
    // the watch for ever without the thread ending.
    const std::size_t mainStart = (thrd - good.begin()) + 8 + 4 + 1 + 4;
    cases.push_back({"a start apart from the return watch",
                     changed(mainStart, static_cast<uint8_t>(good[mainStart] + 1))});

    Machine m = busy(25);
    Machine twin = busy(25); // the same file, the same bytes at the same places
    for (const Case& c : cases) {
        const std::vector<uint8_t> before = m->saveState();
        EXPECT_THROW(m->loadState(c.state), StateException) << c.what;
        EXPECT_EQ(m->saveState(), before) << c.what;
    }
    // Still whole: it runs on as the twin that saw no refusals, sound and all, to the end.
    for (int slice = 0; slice < 100; ++slice) {
        if (slice == 40) {
            m->postKey(0x2008);
            twin->postKey(0x2008);
        }
        m->runSlice();
        twin->runSlice();
    }
    EXPECT_EQ(*m->getState(), tavikostate::idle) << "the program saw the button and ended";
    EXPECT_EQ(m->saveState(), twin->saveState());
    EXPECT_EQ(m.sound->bytes, twin.sound->bytes);

    // A machine without a virtual root has nowhere to open the state's file.
    Taviko bare(std::make_unique<PinnedClock>(day(9)));
    const std::vector<uint8_t> before = bare.saveState();
    EXPECT_THROW(bare.loadState(good), StateException);
    EXPECT_EQ(bare.saveState(), before);
}

// A rewind ring saves into its entries over and over: the same state, in the same memory.
TEST_F(State, AStateSavedIntoABufferReusesIt) {
    Machine m = busy(40);
    std::vector<uint8_t> slot;
    m->saveState(slot);
    EXPECT_EQ(slot, m->saveState());
    slot.reserve(slot.size() * 2);
    const uint8_t* const memory = slot.data();
    m.run(3);
    m->saveState(slot);
    EXPECT_EQ(slot.data(), memory);
    EXPECT_EQ(slot, m->saveState());
}

TEST_F(State, TheThreadStateOffsetAboveIsTheMainThreads) {
    // The refusal above changes a byte that must be the main thread's state: a waiting one.
    Machine m = busy(300); // past the rounds: waiting for a button
    ASSERT_EQ(*m->getMainThreadState(), threadstate::waitingButton);
    const std::vector<uint8_t> s = m->saveState();
    const std::string threads = "THRD";
    const auto thrd = std::search(s.begin(), s.end(), threads.begin(), threads.end());
    const std::size_t at = (thrd - s.begin()) + 8 + 4 + 1 + 16 + 8 * 4 + 4 + 2 + 2;
    EXPECT_EQ(s[at], threadstate::waitingButton);
}

// Host files: opened again at their place when unchanged; reported by name, and failing for the
// program, when missing or changed; nothing written on the host by the load.
TEST_F(State, FilesAreOpenedAgainOrReportedByName) {
    Machine a = busy(30);
    const std::vector<uint8_t> saved = a->saveState();
    const auto files = a->getFDMgr().describe();
    ASSERT_EQ(files.size(), 1u);
    const unsigned short handle = files[0].handle;
    const std::string path = root.path("log.txt");
    a.taviko.reset(); // closed: the file stays as it was written

    struct Case {
        const char* what;
        std::function<void()> change;
        const char* problem; // null: opened again
    };
    TempDir outside;
    const std::vector<Case> cases = {
        {"unchanged", [] {}, nullptr},
        {"appended to", [&] { std::ofstream(path, std::ios::app) << "x"; }, "has changed"},
        {"missing", [&] { std::filesystem::remove(path); }, "is missing"},
        // The same bytes and time, but reached through a link that leads out of the root.
        {"a link out of the root",
         [&] {
             std::filesystem::rename(path, outside.path("log.txt"));
             std::filesystem::create_symlink(outside.path("log.txt"), path);
         },
         "leads outside the virtual root"},
    };
    std::string content;
    {
        std::ifstream in(path, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The state's record of the file is made to match the copy just written.
        std::vector<uint8_t> state = saved;
        const std::string rel = "log.txt";
        const auto at = std::search(state.begin(), state.end(), rel.begin(), rel.end());
        ASSERT_NE(at, state.end());
        // After the path: flags (4), position (8), size (8), modification time (8).
        const std::size_t mtimeAt = (at - state.begin()) + rel.size() + 4 + 8 + 8;
        const int64_t mtime =
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        for (int i = 0; i < 8; ++i) {
            state[mtimeAt + i] = static_cast<uint8_t>(mtime >> (8 * i));
        }
        c.change();
        struct stat before {};
        const bool existed = ::stat(path.c_str(), &before) == 0;

        Machine b = machine();
        const std::vector<std::string> problems = b->loadState(state);
        struct stat after {};
        const bool exists = ::stat(path.c_str(), &after) == 0;
        EXPECT_EQ(exists, existed) << c.what;
        if (exists) {
            EXPECT_EQ(after.st_size, before.st_size) << c.what;
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.what;
        }
        if (c.problem == nullptr) {
            EXPECT_TRUE(problems.empty()) << c.what << ": " << problems[0];
            const int fd = b->getFDMgr().getFD(handle);
            ASSERT_GE(fd, 0) << c.what;
            EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), files[0].position) << c.what;
        } else {
            ASSERT_EQ(problems.size(), 1u) << c.what;
            EXPECT_NE(problems[0].find("log.txt"), std::string::npos) << problems[0];
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
            EXPECT_EQ(b->getFDMgr().getFD(handle), -1) << c.what << ": the handle fails";
        }
    }
}

TEST_F(State, ASearchIsMadeAgainAndBroughtToWhereItWas) {
    Machine a = busy(40); // find-first, then find-next every 16th round
    const auto searches = a->getFindFileTable().describe();
    ASSERT_EQ(searches.size(), 1u);
    ASSERT_GE(searches[0].steps, 3u);
    EXPECT_TRUE(searches[0].path.ends_with("/*.exf")) << searches[0].path;

    Machine b = machine();
    b->loadState(a->saveState());
    const SDFindFile* search = b->getFindFileTable().find(searches[0].reference);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->getSteps(), searches[0].steps);
    EXPECT_EQ(search->getDta().name, "E" + std::to_string(searches[0].steps) + ".TXT");
    EXPECT_EQ(b->getFindFileTable().getNext(), a->getFindFileTable().getNext());
}

TEST_F(State, ASearchPastItsEndIsNotSteppedThroughAgain) {
    // A state may say a search took any number of steps; past its end they find nothing.
    std::vector<uint8_t> state = busy(40)->saveState();
    const std::string pattern = "*.exf";
    const auto at = std::search(state.begin(), state.end(), pattern.begin(), pattern.end());
    ASSERT_NE(at, state.end());
    const std::size_t stepsAt = (at - state.begin()) + pattern.size() + 1; // after the attribute
    const uint32_t steps = 1000000;
    for (int i = 0; i < 4; ++i) {
        state[stepsAt + i] = static_cast<uint8_t>(steps >> (8 * i));
    }
    Machine b = machine();
    uint64_t calls = 0;
    b->setFindFiles([&calls](const char* p, unsigned char attrib) {
        return std::unique_ptr<SDFindFile>(std::make_unique<ShortSearch>(p, attrib, &calls));
    });
    b->loadState(state);
    ASSERT_EQ(b->getFindFileTable().describe().size(), 1u);
    EXPECT_EQ(b->getFindFileTable().describe()[0].steps, steps) << "saved again as it was";
    EXPECT_EQ(calls, 3u) << "two entries and the step that found none";
}

TEST_F(State, AStateNamesItsProgramAndSettingsComeWithIt) {
    Machine a = busy(5);
    const std::vector<uint8_t> saved = a->saveState();
    EXPECT_EQ(Taviko::stateProgram(saved), std::filesystem::path(program).lexically_normal());
    EXPECT_EQ(Taviko::stateProgram(machine()->saveState()), "");

    // A machine of other settings takes the state's.
    options.set_cpu_speed(250);
    options.set_warn_odd_access(!options.get_warn_odd_access());
    Machine b = machine();
    b->loadState(saved);
    EXPECT_EQ(b->getOption().get_cpu_speed(), a->getOption().get_cpu_speed());
    EXPECT_EQ(b->getMemoryForCpu()->getWarnOddAccess(), a->getOption().get_warn_odd_access());
}

} // namespace
