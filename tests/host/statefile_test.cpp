/*
 * Checks that an emulated machine's state survives the trip to a file and back, and that a damaged
 * file or an interrupted save does no harm. The helpers build on each other: a machine on a fixed
 * clock runs a tiny program, and its saved state is packed with a small picture and a version
 * text. The tests encode that and then read it back, damage it, write it through a link, or kill a
 * process that is writing it. States are compared byte for byte, which works only because the
 * clock stands still.
 */
#include "host/common/statefile.h"

#include "base/serializer.h"
#include "host/common/pngreader.h"
#include "main/taviko.h"
#include "memory/memory.h"
#include "support/fifo.h"
#include "support/tempdir.h"
#include "thread/thread.h"
#include "wbios/watchdt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using ::testing::HasSubstr;

namespace {

// The empty braces are the end-of-stream iterator. A file that can't be opened gives an empty
// vector, which equals neither state in the kill test and so fails there.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A machine on a pinned clock (the host's would move between two saves).
std::unique_ptr<Taviko> pinnedMachine() {
    // The month stays 0, which is January, but the day counts from 1 and has to be set: the clock
    // stands at midnight on 1 January 2025.
    std::tm t{};
    t.tm_year = 2025 - 1900;
    t.tm_mday = 1;
    return std::make_unique<Taviko>(std::make_unique<PinnedClock>(t));
}

// A machine that ran a small loop for a few slices: its state is worth saving.
std::unique_ptr<Taviko> runningMachine(uint8_t mark) {
    auto m = pinnedMachine();
    uint8_t* ram = m->getMemory().data();
    // bra start (0xEA 0xFE), a byte of its own at 0x9000.
    ram[0x8000] = 0xEA;
    // The branch goes back to itself, so the program never runs on into other memory or touches
    // the mark.
    ram[0x8001] = 0xFE;
    ram[0x9000] = mark;
    m->startMainThread(0x8000);
    for (int i = 0; i < 3; ++i) {
        m->runSlice();
    }
    return m;
}

// Different marks give different states, which lets a test tell two files apart. The six levels
// fill a picture 3 wide and 2 high, row by row.
StateFile::Contents contents(uint8_t mark) {
    StateFile::Contents c;
    c.velmoVersion = "9.8.7";
    const std::vector<unsigned char> levels = {0, 255, 128, 64, 32, 16};
    c.thumbnail = StateFile::png(3, 2, levels);
    c.state = runningMachine(mark)->saveState();
    return c;
}

TEST(StateFile, WhatIsWrittenReadsBackWithItsPictureAndVersion) {
    const StateFile::Contents c = contents(1);
    const std::vector<uint8_t> bytes = StateFile::encode(c);
    EXPECT_LT(bytes.size(), c.state.size() / 2) << "the state is compressed";
    const StateFile::Contents back = StateFile::decode(bytes);
    EXPECT_EQ(back.state, c.state);
    EXPECT_EQ(back.velmoVersion, "9.8.7");
    EXPECT_EQ(back.version, StateFile::formatVersion);

    TempDir dir;
    const std::string picture = dir.path("thumb.png");
    // The unnamed stream closes at the end of this statement, so the picture is completely on disk
    // before PngReader opens it.
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(back.thumbnail.data()),
               static_cast<std::streamsize>(back.thumbnail.size()));
    const PngReader::Image image = PngReader::read(picture);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.levels, (std::vector<unsigned char>{0, 255, 128, 64, 32, 16}));
}

// Every kind of bad file gets its own message, and a machine asked to load one is untouched.
TEST(StateFile, BadFilesAreRefusedByNameAndTheMachineStaysAsItWas) {
    const std::vector<uint8_t> good = StateFile::encode(contents(1));
    auto withVersion = [&](uint32_t v) {
        std::vector<uint8_t> b = good;
        // Bytes 8 to 11 hold the format version. Nothing else is adjusted, so these cases also
        // expect the version to be reported rather than corruption.
        std::memcpy(b.data() + 8, &v, 4); // little-endian host
        return b;
    };
    auto flipped = [&](std::size_t at) {
        // Flipping one bit always changes the byte, whatever it was. The fixed offsets 17 and 30
        // used below depend on the short version text from contents(); a longer one would move the
        // picture.
        std::vector<uint8_t> b = good;
        b[at] ^= 0x20;
        return b;
    };
    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    std::vector<Case> cases = {
        {"empty", {}, "no Velmo state"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "no Velmo state"},
        {"newer", withVersion(StateFile::formatVersion + 1), "newer Velmo"},
        {"older", withVersion(0), "format 0 is no longer read"},
        {"a byte more", good, "after its end"},
        {"the version text", flipped(17), "corrupted"},
        {"the picture", flipped(30), "corrupted"},
        {"the state", flipped(good.size() / 2), "corrupted"},
        {"the checksum", flipped(good.size() - 2), "corrupted"},
    };
    // Index 4 is the "a byte more" case, so inserting a case before it means changing this index
    // too.
    cases[4].bytes.push_back(0);
    for (std::size_t cut : {std::size_t{12}, std::size_t{20}, good.size() / 3, good.size() - 1}) {
        cases.push_back({"cut at " + std::to_string(cut),
                         std::vector<uint8_t>(good.begin(), good.begin() + cut), "cut short"});
    }
    TempDir dir;
    auto machine = runningMachine(2);
    for (const Case& c : cases) {
        const std::string path = dir.path("bad.vst");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        // Taken anew for each case, so one load that alters the machine doesn't make the later
        // cases fail as well.
        const std::vector<uint8_t> before = machine->saveState();
        try {
            StateFile::load(*machine, path);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const StateException& e) {
            EXPECT_THAT(e.getReason(), HasSubstr(c.message)) << c.what;
        }
        EXPECT_EQ(machine->saveState(), before) << c.what;
    }
    EXPECT_THROW(StateFile::load(*machine, dir.path("missing.vst")), StateException);
    EXPECT_THROW(StateFile::load(*machine, dir.root()), StateException) << "a folder";
    // Opening a FIFO to read normally blocks until a writer appears, so a plain call could hang
    // the whole test run.
    const std::string fifo = dir.path("fifo.vst");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(returnsWithoutAPeer(fifo, [&] {
        EXPECT_THROW(StateFile::load(*machine, fifo), StateException) << "a FIFO";
    })) << "a FIFO with no writer was waited on";
}

TEST(StateFile, AStateWrittenThroughALinkReplacesTheFileItNamesNotTheLink) {
    TempDir dir;
    dir.mkdir("kept");
    const std::string real = dir.write("kept/s.vst", "old");
    const std::string link = dir.link("s.vst", real);
    const std::vector<uint8_t> bytes = {1, 2, 3};
    StateFile::write(link, bytes);
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays";
    // None of the three bytes is zero, so the string built from the literal holds all of them.
    EXPECT_EQ(TempDir::read(real), std::string("\x01\x02\x03"));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path("kept"))) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"s.vst"}) << "no temporary file left";
}

TEST(StateFile, ASavedMachineLoadsIntoAnother) {
    TempDir dir;
    auto a = runningMachine(7);
    StateFile::save(*a, dir.path("s.vst"), "1.0");
    // This machine never ran the program or got the mark, so the 7 found below can only come from
    // the file.
    auto b = pinnedMachine();
    EXPECT_TRUE(StateFile::load(*b, dir.path("s.vst")).empty());
    EXPECT_EQ(b->getMemory().data()[0x9000], 7);
    EXPECT_EQ(b->saveState(), a->saveState());
    EXPECT_THROW(StateFile::save(*a, dir.path("no/such/folder/s.vst"), "1.0"), std::runtime_error);
}

// A child saves two states in turn over one file and is killed at random moments: the file is
// always one of them, whole.
TEST(StateFile, AKillDuringASaveLeavesTheOldStateOrTheNew) {
    TempDir dir;
    const std::string path = dir.path("s.vst");
    // Both are encoded before any fork, so the child does nothing but write and the parent has the
    // exact bytes to compare with.
    const std::vector<uint8_t> first = StateFile::encode(contents(1));
    const std::vector<uint8_t> second = StateFile::encode(contents(2));
    StateFile::write(path, first);
    // A fixed seed repeats the same delays, 200 to 3199 microseconds, though where a kill lands
    // still depends on scheduling.
    std::mt19937 random(12345);
    int seenFirst = 0;
    int seenSecond = 0;
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no exit of its own; the parent's SIGKILL ends it. It starts with the
            // second state, so the first round's first write already changes the file.
            for (unsigned n = 0;; ++n) {
                StateFile::write(path, n % 2 == 0 ? second : first);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 3000));
        ::kill(child, SIGKILL);
        // Waiting for the child to be gone comes before reading, so no write can still be under
        // way while the bytes are compared.
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::vector<uint8_t> now = fileBytes(path);
        ASSERT_TRUE(now == first || now == second) << "round " << round;
        EXPECT_NO_THROW(StateFile::decode(now));
        (now == first ? seenFirst : seenSecond)++;
    }
    EXPECT_GT(seenFirst + seenSecond, 0);
    // Temporary files of killed saves may stay beside it, never under its name.
    for (const auto& entry : std::filesystem::directory_iterator(dir.root())) {
        EXPECT_TRUE(entry.path().filename() == "s.vst" ||
                    entry.path().filename().string().starts_with(".s.vst."));
    }
}

} // namespace
