// velmo-headless --debug: scripted sessions on the examples, compared with golden transcripts,
// and the call log of the demo.
#include "headless.h"
#include "isa/assembler.h"
#include "isa/symboltable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// velmo-headless with args and input as its standard input.
HeadlessRun runWithInput(const std::vector<std::string>& args, const std::string& input) {
    // One scratch folder holds the input, both output files and serves as HOME, so a session reads
    // no settings from the home of whoever runs the tests.
    TempDir scratch;
    const std::string in = scratch.write("in", input);
    std::string cmd = "HOME=" + quoted(scratch.root()) + " " +
                      quoted(std::string(VELMO_BINARY_DIR) + "/velmo-headless");
    for (const std::string& a : args) {
        cmd += ' ';
        cmd += quoted(a);
    }
    // Input comes from a file, so the program meets end of input right after the last command; a
    // session without quit still ends there.
    cmd += " >" + quoted(scratch.path("out")) + " 2>" + quoted(scratch.path("err")) + " <" +
           quoted(in);
    const int raw = std::system(cmd.c_str());
    HeadlessRun run;
    // system returns a wait status, not an exit code. -1 stands for a shell that could not be
    // started or did not exit normally; when the shell outlives a program killed by a signal, it
    // reports a code above 128 instead.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = TempDir::read(scratch.path("out"));
    run.err = TempDir::read(scratch.path("err"));
    return run;
}

// A transcript: the session's standard output and the exit status.
std::string transcript(const HeadlessRun& run) {
    // Standard error is left out, so a test that cares about it must check run.err itself. Output
    // "x\n" with status 0 gives "x\n-- status 0\n".
    return run.out + "-- status " + std::to_string(run.status) + "\n";
}

// Host paths under the root are shown from ROOT on, so transcripts are the same everywhere.
std::string rooted(std::string text, const std::string& root) {
    // The search starts over after each replacement until no occurrence is left: with root /tmp/r,
    // "/tmp/r/demo.txt" becomes "ROOT/demo.txt". root must not be empty, since find would then
    // match at 0 forever.
    for (std::size_t at; (at = text.find(root)) != std::string::npos;) {
        text.replace(at, root.size(), "ROOT");
    }
    return text;
}

// Runs program under --debug with commands as its input, one per line. The fresh root and the
// fixed clock keep files and times from differing between runs; only run.out has its host paths
// replaced.
HeadlessRun debug(const std::string& program, const std::string& commands,
                  std::vector<std::string> extra = {}) {
    TempDir root;
    std::vector<std::string> args = {"--root", root.root(), "--clock", "2024-05-06 12:34:56",
                                     "--debug"};
    // Extra options go in before the program, which stays the last argument.
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(program);
    HeadlessRun run = runWithInput(args, commands);
    run.out = rooted(run.out, root.root());
    return run;
}

TEST(Debug, ABreakpointByLabelThenLookingAround) {
    // files.s: withhandle is reached first for the DOS_WRITE.
    const HeadlessRun run = debug(example("files"), R"(break withhandle
info breaks
continue
regs
bt
dis withhandle 4
x regs 20
threads
calls 2
continue
delete 1
continue
)");
    expectGolden("debug_break_label", transcript(run));
}

// The breakpoint is deleted before the 64 slices, so the count can move on without a stop; the
// dumps of 0x9000 on either side show by how much.
TEST(Debug, AConditionalBreakpointAndOneInATimerThread) {
    // timers.s: tick runs on a timer thread every fourth 64 Hz tick; the count is at 0x9000.
    const HeadlessRun run = debug(example("timers"), R"(break tick if half 0x9000 == 3
continue
threads
regs
x 0x9000 2
delete 1
slices 64
x 0x9000 2
press enter
catch end
continue
quit
)");
    expectGolden("debug_break_condition_timer", transcript(run));
}

// The write watch covers 0x9000 to 0x900f. The buffer is dumped after two different stops, so the
// transcript tells the service's write from the program's own NUL.
TEST(Debug, AWatchpointHitByAServiceReadIntoTheBuffer) {
    // files.s reads b:\hello.txt into 0x9000, then writes a NUL after what it read.
    const HeadlessRun run = debug(example("files"), R"(watch w 0x9000:16
watch r handle:2
info breaks
continue
delete 2
continue
x 0x9000 16
calls 1
continue
x 0x9000 16
info breaks
continue
)");
    expectGolden("debug_watch_service", transcript(run));
}

// The numbers of step and next commands follow the instructions of files.s; an instruction added
// on this path moves the later stops and changes the golden transcript.
TEST(Debug, SteppingOverAServiceCallAndAJsrAndFinishing) {
    // files.s: start calls withhandle (jsr), which runs into call, which calls RAVuz through
    // jsr (a2).
    const HeadlessRun run = debug(example("files"), R"(step
step 2
dis start 4
next
regs
break call
continue
step 5
dis
next
next
next
next
next
regs
next
calls 1
regs
finish
delete 1
until withhandle
catch call DOS_READ
continue
calls 1
regs
step
quit
)");
    expectGolden("debug_step_next_finish", transcript(run));
}

TEST(Debug, AFaultIsCaughtInTheThreadThatMadeIt) {
    // This folder is separate from the root that debug() makes. The symbol file lies beside the
    // program under the same base name, and no option names it.
    TempDir dir;
    Assembler as;
    ASSERT_TRUE(as.assembleText(R"(
        .org    0x8000
start:  mov     0x9001,a0
        mov     1,d0
bad:    mov     d0,(0,a0)               ; a 16-bit store to an odd address
        .byte   0xff                    ; an undefined instruction
        rts
)"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(as.exf("start", &bytes));
    SymbolTable symbols;
    for (const auto& [name, address] : as.labels()) {
        symbols.add(name, address);
    }
    std::string error;
    ASSERT_TRUE(symbols.write(dir.path("fault.sym"), &error)) << error;
    const std::string program = dir.write("fault.exf", std::string(bytes.begin(), bytes.end()));
    // The setting makes the 16-bit store to 0x9001 a fault. The later continues take the session
    // on from that stop towards the undefined byte.
    const HeadlessRun run = debug(program, "catch fault\ncontinue\nregs\ncontinue\ncontinue\n",
                                  {"--set", "Common.Misc.WarnOddAccess=true"});
    expectGolden("debug_fault", transcript(run));
}

TEST(Debug, BadCommandsAreNamedAndTheSessionGoesOn) {
    const HeadlessRun run = debug(example("files"), R"(frobnicate
break
break nowhere
break start if d9 == 1
break start when d0 == 1
watch x 0x9000
watch rw 0x9000:0
catch call NOPE
catch call ravuz
catch sometimes
delete 99
ignore 1
step 0
until
x
x 0x9000 0
dis 0x8000 0
set q0=1
set d0
poke 0x9000
poke 0x9000 1 4
press elsewhere
calls many
info
slices 0
regs
quit
)");
    expectGolden("debug_bad_commands", transcript(run));
    // Checked apart from the transcript because expectGolden compares nothing while VELMO_REGOLD
    // is set; a rewritten golden cannot hide a failing status.
    EXPECT_EQ(run.status, 0);
}

// Memory ends at 0x120000, so 32 bytes from 0x11fff8 have 8 inside and 24 outside. For a start of
// 0x8000, adding 0xffffffff gives 0x100007fff, which 32 bits would wrap to 0x7fff, back inside
// memory.
TEST(Debug, HostileInputStaysInsideMemoryAndTheTranscriptReadable) {
    // Addresses past memory and past 32 bits, a NUL and an escape in a command, a line of 2000
    // bytes, watches over all of memory again and again, and input that ends in the middle of
    // a line.
    std::string input = "x 0xffffffff 32\n"
                        "x 0x11fff8 32\n"
                        "dis 0x120000\n"
                        "dis 0x11fffe 10\n"
                        "break start+0xffffffff\n"
                        "until start+0xfffffff0\n"
                        "poke 0x11ffff 0xabcdef 3\n"
                        "x 0x11fff0\n"
                        "watch 0x9000:0xffffffff\n"
                        "watch 0x11ffff:2\n";
    // The length is given because a plain literal would end at the NUL and add only "x".
    input += std::string("x\0y\n", 4);
    input += "break \x1b[2J\n";
    input += std::string(2000, 'b') + "\n";
    input += "break " + std::string(2000, 'c') + "\n";
    // Five watches of 0x120000 bytes ask for 0x5a0000 bytes in total.
    for (int i = 0; i < 5; ++i) {
        input += "watch rw 0:0x120000\n"; // the last ones pass the bound on watched bytes
    }
    input += "set pc=0xffffff\ndis\nregs";
    const HeadlessRun run = debug(example("files"), input);
    expectGolden("debug_hostile_input", transcript(run));
    EXPECT_EQ(run.status, 0);
}

TEST(Debug, EndOfInputQuitsWithoutAPromptOrRunningOn) {
    const HeadlessRun run = debug(example("timers"), "break tick\n", {"--dump-regs"});
    EXPECT_EQ(run.out.find("(velmo)"), std::string::npos);
    EXPECT_NE(run.out.find("breakpoint 1 at "), std::string::npos) << run.out;
    // The breakpoint on tick would report a stop if the program ran on after the input ended, so
    // the missing text shows that it did not.
    EXPECT_EQ(run.out.find("stopped at"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("pc:"), std::string::npos) << run.out; // --dump-regs still comes
}

TEST(Trace, LinesCarryTheSliceAndThreadAndStopAtTheLimit) {
    TempDir root;
    TempDir out;
    const std::string file = out.path("trace.txt");
    HeadlessRun run = runHeadless({"--root", root.root(), "--trace", "--trace-file", file,
                                   "--trace-regs", "--trace-limit", "5", example("files")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string text = TempDir::read(file);
    // rfind from position 0 tests for a prefix. The operand bytes 00 3c are low byte first, hence
    // 0x3c00, and --trace-regs adds the indented line with the new d0.
    EXPECT_EQ(text.rfind("slice 0 main 008000: f8 00 3c\tmov 0x3c00,d0\n    d0:0x003c00", 0), 0u)
        << text;
    EXPECT_NE(text.find("\ntrace stopped after 5 lines (--trace-limit)\n"), std::string::npos)
        << text;
    EXPECT_EQ(run.err.find("slice 0 main"), std::string::npos) << "the file has it";

    // Only the routine that makes the RAVuz calls: its instructions and the calls served.
    run = runHeadless({"--root", root.root(), "--trace", "--trace-file", file, "--trace-range",
                       "0x806c-0x808a", example("files")});
    ASSERT_EQ(run.status, 0) << run.err;
    text = TempDir::read(file);
    // The same file held the first run's trace, which began at 008000. This check therefore fails
    // if the range is ignored and also if the file is appended to instead of replaced.
    EXPECT_EQ(text.find("main 008000"), std::string::npos);
    EXPECT_NE(text.find("slice 0 main 00806c: c0 a9 80\tmov d0,(0x80a9)\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("slice 0 main served DOS_READ\n"), std::string::npos) << text;
}

TEST(CallLog, TheDemosCallsWithAFilesHostPath) {
    TempDir root;
    TempDir out;
    const std::string log = out.path("calls.txt");
    // The press at slice 70 falls well within the 130 slices, so the log includes what the demo
    // does in answer to it.
    const HeadlessRun run =
        runHeadless({"--root", root.root(), "--clock", "2024-05-06 12:34:56", "--slices", "130",
                     "--press", "70:up", "--log-calls", log, example("demo")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = rooted(TempDir::read(log), root.root());
    expectGolden("calls_demo", text);
    EXPECT_NE(text.find("-> ROOT/demo.txt"), std::string::npos);
}

TEST(CallLog, GroupsChooseWhatIsLogged) {
    TempDir root;
    TempDir out;
    const std::string log = out.path("calls.txt");
    const HeadlessRun run = runHeadless({"--root", root.root(), "--slices", "10", "--log-calls",
                                         log, "--log-call-groups", "ravuz,bios", example("files")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = TempDir::read(log);
    EXPECT_NE(text.find(": ravuz DOS_CREATE("), std::string::npos) << text;
    EXPECT_EQ(text.find(": lcd "), std::string::npos) << text;
    // The calls are named DOS_ but their group is ravuz, so "dos" is an unknown group; one bad
    // name in the list fails the run even beside a good one.
    const HeadlessRun bad =
        runHeadless({"--log-calls", log, "--log-call-groups", "ravuz,dos", example("files")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("no group 'dos'"), std::string::npos) << bad.err;
}

} // namespace
