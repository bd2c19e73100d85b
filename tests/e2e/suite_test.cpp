// velmo-headless --suite on the example suite: passing, planted failures, --rebaseline,
// --shard, and JUnit XML that the JUnit schema accepts.
#include "headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The six case folders that the passing and the sharding tests look for in the output. The literal
// totals, 6 in all and 2 per shard, rest on this number, so a new example case means changing them
// along with this list.
const char* const exampleCases[] = {"clock", "demo", "drawing", "keys", "menu", "timers"};

// The build's examples (programs and suite) copied into dir, so runs leave nothing in the build.
std::string copyExamples(const TempDir& dir) {
    const fs::path from = fs::path(VELMO_BINARY_DIR) / "examples";
    // Only .exf files directly in the examples folder are taken; the suite folder goes over whole
    // in the copy below, with its subfolders. copy_file throws when the target exists, so dir has
    // to be fresh for each call.
    for (const auto& entry : fs::directory_iterator(from)) {
        if (entry.path().extension() == ".exf") {
            fs::copy_file(entry.path(), dir.path(entry.path().filename().string()));
        }
    }
    fs::copy(from / "suite", dir.path("suite"), fs::copy_options::recursive);
    return dir.path("suite");
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// xmllint's verdict on the file against the JUnit schema.
std::string validate(const std::string& xml) {
    TempDir scratch;
    const std::string cmd = "xmllint --noout --schema " +
                            quoted(std::string(VELMO_SOURCE_DIR) + "/tests/e2e/junit.xsd") + " " +
                            quoted(xml) + " >" + quoted(scratch.path("out")) + " 2>&1";
    // Both output streams go to the scratch file, which is read before scratch is destroyed on
    // return. A command that cannot run also gives a nonzero status, so a missing xmllint reads as
    // invalid.
    const int status = std::system(cmd.c_str());
    return (status == 0 ? "valid: " : "invalid: ") + TempDir::read(scratch.path("out"));
}

TEST(Suite, TheExampleSuitePassesAndItsJunitXmlIsValid) {
    TempDir dir;
    const std::string suite = copyExamples(dir);
    const std::string junit = dir.path("junit.xml");
    const HeadlessRun run = runHeadless({"--suite", suite, "-j", "2", "--junit", junit});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const char* name : exampleCases) {
        // The newline after the name makes this match a bare pass line; one with a remark behind
        // the name, as a rebaseline prints, does not count.
        EXPECT_NE(run.out.find(std::string("PASS ") + name + "\n"), std::string::npos)
            << name << "\n"
            << run.out;
    }
    // The leading newline pins the total to the start of a line, so "16 passed" would not match.
    EXPECT_NE(run.out.find("\n6 passed, 0 failed\n"), std::string::npos) << run.out;
    const std::string xml = TempDir::read(junit);
    EXPECT_EQ(validate(junit).substr(0, 6), "valid:") << validate(junit) << xml;
    EXPECT_NE(xml.find("tests=\"6\" failures=\"0\""), std::string::npos) << xml;
}

TEST(Suite, PlantedFailuresAreToldAndRebaselineRewritesTheExpectedFiles) {
    TempDir dir;
    const std::string suite = copyExamples(dir);
    const std::string keysMemory = suite + "/keys/memory.txt";
    const std::string drawingScreen = suite + "/drawing/screen.txt";
    const std::string goodMemory = TempDir::read(keysMemory);
    const std::string goodScreen = TempDir::read(drawingScreen);

    // A byte of the key log, a dot of the picture and the timer's count, each wrong.
    std::string memory = goodMemory;
    // Five characters replace five, so the value changes and the layout of the dump stays. The
    // expected bytes in the failure message then begin with 07 00.
    memory.replace(memory.find("06 00"), 5, "07 00");
    dir.write("suite/keys/memory.txt", memory);
    std::string screen = goodScreen;
    // A dot taken out of the expected picture is one the program still draws, which is why the
    // report says 0 missing and 1 extra.
    screen[screen.find('#')] = '.';
    dir.write("suite/drawing/screen.txt", screen);
    dir.write("suite/timers/status", "14\n");

    const std::string junit = dir.path("junit.xml");
    const HeadlessRun failed = runHeadless({"--suite", suite, "--junit", junit});
    EXPECT_EQ(failed.status, 4) << failed.out << failed.err;
    EXPECT_NE(failed.out.find("FAIL keys: memory at 0x008ffe differs: expected\n008ffe: 07 00"),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("FAIL drawing: the screen differs from screen.txt: 0 dots missing, "
                              "1 extra"),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("FAIL timers: exit status 15, expected 14"), std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("\n3 passed, 3 failed\n"), std::string::npos) << failed.out;
    const std::string xml = TempDir::read(junit);
    EXPECT_EQ(validate(junit).substr(0, 6), "valid:") << validate(junit) << xml;
    // The opening bracket and the trailing space leave out closing tags and the failures=
    // attribute, so the count is one per planted fault.
    EXPECT_EQ(count(xml, "<failure "), 3) << xml;
    EXPECT_NE(xml.find("tests=\"6\" failures=\"3\""), std::string::npos) << xml;

    // A rebaseline takes the runs as they are: the screen and memory come back, the status
    // file is the author's and stays.
    dir.write("suite/timers/status", "15\n");
    const HeadlessRun rebaseline = runHeadless({"--suite", suite, "--rebaseline"});
    EXPECT_EQ(rebaseline.status, 0) << rebaseline.out << rebaseline.err;
    EXPECT_NE(rebaseline.out.find("PASS keys: rewrote memory.txt\n"), std::string::npos)
        << rebaseline.out;
    EXPECT_NE(rebaseline.out.find("PASS drawing: rewrote screen.txt (1 dots changed)\n"),
              std::string::npos)
        << rebaseline.out;
    EXPECT_NE(rebaseline.out.find("PASS clock\n"), std::string::npos) << "unchanged";
    // The files must come back character for character, so a rewrite also has to keep the format
    // of the stored ones.
    EXPECT_EQ(TempDir::read(keysMemory), goodMemory);
    EXPECT_EQ(TempDir::read(drawingScreen), goodScreen);
    EXPECT_EQ(runHeadless({"--suite", suite}).status, 0);
}

TEST(Suite, ShardsSplitTheCasesWithoutOverlap) {
    TempDir dir;
    const std::string suite = copyExamples(dir);
    std::string all;
    // Shards are numbered from 1; six cases over three shards give two each.
    for (const char* shard : {"1/3", "2/3", "3/3"}) {
        const HeadlessRun run = runHeadless({"--suite", suite, "--shard", shard});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("\n2 passed, 0 failed\n"), std::string::npos) << run.out;
        all += run.out;
    }
    for (const char* name : exampleCases) {
        // Zero would mean a case that no shard ran, two a case run in more than one.
        EXPECT_EQ(count(all, std::string("PASS ") + name + "\n"), 1) << name << "\n" << all;
    }
}

TEST(Suite, UsageErrors) {
    TempDir dir;
    dir.mkdir("empty");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--suite", dir.path("none")}, "no such folder"},
        {{"--suite", dir.path("empty")}, "no case folder"},
        {{"--suite", dir.root(), "--dump-screen"}, "--suite takes only"},
        {{"-j", "2", example("drawing")}, "goes with --suite"},
        {{"--suite", dir.root(), "--shard", "3/2"}, "--shard"},
        {{"--suite", dir.root(), "-j", "0"}, "-j"},
        {{"--suite", dir.root(), "--junit", dir.path("no/such/dir/j.xml")}, "Cannot write"},
    };
    for (const Case& c : cases) {
        const HeadlessRun run = runHeadless(c.args);
        // The failure text prints the first two arguments, so each row needs at least two.
        EXPECT_EQ(run.status, 1) << c.args[0] << " " << c.args[1] << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

} // namespace
