// Ending a run on a condition (--until) and taking the exit status from the program
// (--exit-code-from), as a test-program runner in CI does.
#include "headless.h"
#include "isa/assembler.h"
#include "isa/symboltable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Counts d1 up to 0x4000 over some slices, keeping it at 0x9000 (24 bits), then sets d2 and
// d3, marks 0x9004 and waits for a button with nothing drawn; Enter ends it.
constexpr const char* counter = R"(
        .org    0x8000
start:  mov     0x9000,a0
        mov     0,d1
count:  add     1,d1
        movx    d1,(0,a0)
        cmp     0x4000,d1
        bne     count
        mov     42,d2
        mov     0x1234,d3
done:   mov     0x55,d0
        movb    d0,(4,a0)
wait:   mov     0x117,d0                ; bi_getbtn
        add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
        cmp     0x08,d1                 ; Enter
        bne     wait
        rts
)";

// counter.exf and its counter.sym in dir.
std::string counterProgram(const TempDir& dir, bool withSymbols = true) {
    Assembler as;
    EXPECT_TRUE(as.assembleText(counter)) << as.errors().front();
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(as.exf("start", &bytes));
    if (withSymbols) {
        SymbolTable symbols;
        for (const auto& [name, address] : as.labels()) {
            symbols.add(name, address);
        }
        std::string error;
        EXPECT_TRUE(symbols.write(dir.path("counter.sym"), &error)) << error;
    }
    return dir.write("counter.exf", std::string(bytes.begin(), bytes.end()));
}

// The slices and the end word of a --stats line.
std::pair<unsigned long long, std::string> statsOf(const std::string& out) {
    const std::size_t at = out.rfind("slices ");
    const std::size_t end = out.rfind(", end ");
    if (at == std::string::npos || end == std::string::npos || end < at) {
        return {0, "?"};
    }
    const std::size_t stop = out.find('\n', end);
    return {std::stoull(out.substr(at + 7)), out.substr(end + 6, stop - end - 6)};
}

TEST(Until, EachConditionEndsTheRunAndSetsTheStatus) {
    TempDir dir;
    const std::string exf = counterProgram(dir);
    // Where the counting ends, in slices; the loop spans several.
    const HeadlessRun reference = runHeadless({"--until", "pc=done", "--stats", exf});
    const auto [doneAt, doneEnd] = statsOf(reference.out);
    ASSERT_EQ(doneEnd, "until") << reference.out << reference.err;
    ASSERT_GT(doneAt, 4u) << "the count should take a few slices";

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* end;
        unsigned long long minSlices, maxSlices;
    } cases[] = {
        // pc= by address: the first instruction, in the first slice.
        {{"--until", "pc=0x8000"}, 0, "until", 1, 1},
        {{"--until", "pc=done", "--exit-code-from", "d2"}, 42, "until", doneAt, doneAt},
        // Only the low byte of a register: 0x1234 gives 0x34.
        {{"--until", "pc=wait", "--exit-code-from", "d3"}, 0x34, "until", doneAt, doneAt},
        // Memory is looked at between slices: the count's last value, 24 bits wide.
        {{"--until", "mem:0x9000:24=0x4000"}, 0, "until", doneAt, doneAt},
        {{"--until", "mem:0x9004=0x55", "--exit-code-from", "mem:0x9004"},
         0x55,
         "until",
         doneAt,
         doneAt},
        // Of several conditions the first that holds ends the run.
        {{"--until", "idle=8", "--until", "mem:0x9004=0x55"}, 0, "until", doneAt, doneAt},
        // Waiting for a key with nothing drawn, 8 slices in a row.
        {{"--until", "idle=8"}, 0, "until", doneAt + 7, doneAt + 9},
        {{"--until", "end", "--press", "100:enter", "--exit-code-from", "d2"},
         42,
         "until",
         101,
         101},
        // With no --until, the program's end lets --exit-code-from give the status...
        {{"--press", "100:enter", "--exit-code-from", "d2"}, 42, "ended", 101, 101},
        // ... the limit does not.
        {{"--slices", "200", "--exit-code-from", "d2"}, 0, "limit", 200, 200},
        // With --until, the program ending by itself is a plain end and the limit status 5.
        {{"--until", "pc=0x7000", "--press", "100:enter", "--exit-code-from", "d2"},
         0,
         "ended",
         101,
         101},
        {{"--until", "mem:0x9000:24=0x4001", "--slices", "200", "--exit-code-from", "d2"},
         5,
         "limit",
         200,
         200},
        {{"--until", "end", "--slices", "3"}, 5, "limit", 3, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--stats", exf});
        const HeadlessRun run = runHeadless(args);
        const auto [slices, end] = statsOf(run.out);
        const std::string name = c.args[0] + " " + c.args[1];
        EXPECT_EQ(run.status, c.status) << name << "\n" << run.err;
        EXPECT_EQ(end, c.end) << name << "\n" << run.out;
        EXPECT_GE(slices, c.minSlices) << name;
        EXPECT_LE(slices, c.maxSlices) << name;
    }
}

TEST(Until, LabelsComeFromTheSymbolFile) {
    TempDir dir;
    const std::string exf = counterProgram(dir);
    const HeadlessRun unknown = runHeadless({"--until", "pc=nowhere", exf});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no label 'nowhere' in "), std::string::npos) << unknown.err;

    TempDir bare;
    const std::string plain = counterProgram(bare, false);
    const HeadlessRun missing = runHeadless({"--until", "pc=done", plain});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("counter.sym"), std::string::npos) << missing.err;
    // An address needs no symbol file.
    EXPECT_EQ(runHeadless({"--until", "pc=0x8000", plain}).status, 0);
}

} // namespace
