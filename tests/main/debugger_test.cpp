// The machine's debugger: breakpoints, watchpoints, catches and stepping on small programs run
// as the machine's threads.
#include "main/debugger.h"

#include "memory/memorycpu.h"
#include "support/machinefixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Counts d1 from 1 to 5 into 0x9000 (24 bits), calls sub, starts the countdown (tavsys 0x125
// writes 0xA08) and ends.
constexpr const char* program = R"(
start:  mov     0x9000,a0
        mov     0,d1
loop:   add     1,d1
        movx    d1,(0,a0)
        cmp     5,d1
        bne     loop
call:   jsr     sub
after:  mov     0x125,a1
service: jsr    (a1)
back:   mov     (0x9000),d0
last:   rts
sub:    mov     7,d2
        jsr     leaf
        mov     8,d3
        rts
leaf:   mov     9,d0
        rts
)";

// Records every stop and answers it with the next scripted action (none left: resume).
class Script : public DebugListener {
public:
    // Registers itself as the listener, so a test only has to declare a Script after its Debugger
    // to have its stops recorded.
    explicit Script(Debugger& debugger) : debugger(debugger) { debugger.setListener(this); }
    void stopped(const DebugStop& stop) override {
        stops.push_back(stop);
        // The registers are copied because the thread runs on after the stop. Without a stopped
        // thread an empty Register is stored, which keeps regs and stops in step index by index.
        regs.push_back(debugger.stoppedThread() != nullptr
                           ? debugger.stoppedThread()->getCpu().registers
                           : Register{});
        if (next < actions.size()) {
            // next moves on before the action runs, so each action is used once, in stop order. An
            // action works by giving the debugger its next order from inside the stop.
            actions[next++](debugger);
        }
    }
    Debugger& debugger;
    std::vector<std::function<void(Debugger&)>> actions;
    std::vector<DebugStop> stops;
    std::vector<Register> regs;
    std::size_t next = 0;
};

class DebuggerTest : public MachineFixture {
public:
    // Puts the shared program over the fixture's memory at org and keeps its labels. Tests that
    // run another program replace it with load or with their own copy.
    void SetUp() override {
        MachineFixture::SetUp();
        Assembler as;
        ASSERT_TRUE(as.assembleText(".org 0x8000\n" + std::string(program)));
        std::memcpy(ram() + org, as.image().data(), as.image().size());
        for (const auto& [name, address] : as.labels()) {
            symbols.add(name, address);
        }
    }
    // The label must exist in the program above: the lookup's result is used without a check.
    uint32_t at(const char* label) { return *symbols.address(label); }
    // Runs slices until the program ends (at most 20).
    void runToEnd() {
        for (int i = 0; i < 20 && taviko->getMainThread() != nullptr; ++i) {
            slice();
        }
    }
    SymbolTable symbols;
};

// The observer is attached to a running thread's CPU only while something is armed, and the direct
// window is closed for that time. Removing the last point must undo both.
TEST_F(DebuggerTest, NothingArmedLeavesTheCpusUnobservedAndTheirWindowOpen) {
    Debugger debugger(*taviko);
    Thread& main = startMain();
    EXPECT_EQ(taviko->getCpuObserver(), nullptr);
    const int b = debugger.addBreakpoint(at("sub"));
    const int w = debugger.addWatchpoint(0x9000, 3, Debugger::Access::Write);
    EXPECT_EQ(main.getCpu().getObserver(), &debugger);
    EXPECT_FALSE(main.getCpu().isDirectWindowOpen());
    EXPECT_TRUE(debugger.remove(b));
    EXPECT_TRUE(debugger.remove(w));
    // A number that has been removed is no longer known, so a second removal reports false.
    EXPECT_FALSE(debugger.remove(w));
    EXPECT_EQ(main.getCpu().getObserver(), nullptr);
    EXPECT_TRUE(main.getCpu().isDirectWindowOpen());
    EXPECT_FALSE(debugger.isArmed());
}

TEST_F(DebuggerTest, ABreakpointStopsTheThreadBeforeTheInstructionAndResumes) {
    Debugger debugger(*taviko);
    debugger.setSymbols(symbols);
    Script script(debugger);
    const int n = debugger.addBreakpoint(at("sub"));
    startMain();
    runToEnd();
    ASSERT_EQ(script.stops.size(), 1u);
    const DebugStop& s = script.stops[0];
    EXPECT_EQ(s.kind, DebugStop::Kind::Breakpoint);
    EXPECT_EQ(s.pc, at("sub"));
    EXPECT_EQ(s.threadName, "main");
    EXPECT_EQ(s.number, n);
    EXPECT_EQ(s.reason, "breakpoint 1");
    // The loop leaves with d1 at 5, and d2 is still 0 because the stop comes before the first
    // instruction of sub.
    EXPECT_EQ(script.regs[0].d1, 5u);
    EXPECT_EQ(script.regs[0].d2, 0u); // not yet run
    // An address between labels is shown as the label before it plus the distance.
    EXPECT_EQ(debugger.describe(at("sub") + 2), "sub+0x2");
    EXPECT_EQ(mainState(), threadstate::ended); // ran on to the end
}

// Each row lists d1 at the expected stops. With "d1 != 0" and ignore 1 the condition holds at 1,
// 2, 3 and 4; the ignore count uses up the first of these, not the arrival with d1 at 0, so the
// stops are at 2, 3 and 4.
TEST_F(DebuggerTest, ConditionsAndIgnoreCountsChooseTheHits) {
    struct Case {
        const char* condition; // empty: none
        unsigned ignore;
        std::vector<uint32_t> d1AtStops;
    };
    // At "loop" d1 is 0, 1, 2, 3, 4 before the add; 0x9000 holds the previous d1.
    const Case cases[] = {
        {"", 0, {0, 1, 2, 3, 4}},
        {"", 3, {3, 4}},
        {"d1 == 2", 0, {2}},
        {"d1>=3", 0, {3, 4}},
        {"d1 != 0", 1, {2, 3, 4}},
        {"byte 0x9000 == 4", 0, {4}},
        {"word24 0x9000 < 2", 0, {0, 1}},
        {"half 0x9000 > 0x3", 0, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " ignore " + std::to_string(c.ignore));
        // Every case needs a new machine: the previous run has ended its main thread and left 5 at
        // 0x9000, which the memory conditions would read.
        reset();
        SetUp();
        Debugger debugger(*taviko);
        Script script(debugger);
        std::optional<Debugger::Condition> condition;
        if (*c.condition != '\0') {
            std::string error;
            condition = debugger.parseCondition(c.condition, &error);
            ASSERT_TRUE(condition) << error;
        }
        debugger.addBreakpoint(at("loop"), condition, c.ignore);
        startMain();
        runToEnd();
        std::vector<uint32_t> seen;
        for (const Register& r : script.regs) {
            seen.push_back(r.d1);
        }
        EXPECT_EQ(seen, c.d1AtStops);
        // hits counts the arrivals at which the condition held, ignored ones included. For "d1 !=
        // 0" with ignore 1 that is 3 stops + 1 = 4; without a condition all 5 arrivals count,
        // whatever was ignored.
        EXPECT_EQ(debugger.breakpoints()[0].hits,
                  c.condition[0] == '\0' ? 5u : seen.size() + c.ignore);
    }
}

TEST_F(DebuggerTest, BadConditionsAreRefusedWithAReason) {
    Debugger debugger(*taviko);
    debugger.setSymbols(symbols);
    // Each text breaks another rule: no comparison, a single equals sign, an unknown register, a
    // missing or unknown address, a value that is no number, or words left over.
    for (const char* text : {"", "d1", "d1 = 2", "d7 == 1", "byte == 1", "byte nowhere == 1",
                             "d1 == many", "d1 == 1 2", "half 0x9000 0x9002 == 1"}) {
        std::string error;
        EXPECT_FALSE(debugger.parseCondition(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string error;
    // An address may be a label plus an offset, which needs the symbols set above; the word byte
    // gives the size 1.
    const auto c = debugger.parseCondition("byte sub+1 == 0x10", &error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->address, at("sub") + 1);
    EXPECT_EQ(c->size, 1);
}

TEST_F(DebuggerTest, StepNextFinishAndUntilMoveAsTheirNamesSay) {
    Debugger debugger(*taviko);
    Script script(debugger);
    debugger.addBreakpoint(at("call"));
    // Each action answers one stop: the breakpoint at call, then after, service and back. The
    // fifth stop, at last, finds no action left, so the program runs to its end.
    script.actions = {
        [](Debugger& d) { d.stepOver(); }, // over jsr sub: at after
        [](Debugger& d) { d.stepOver(); }, // mov 0x125,a1: one instruction
        [](Debugger& d) { d.stepOver(); }, // over the service call: at back
        [this](Debugger& d) { d.runTo(at("last")); },
    };
    startMain();
    runToEnd();
    ASSERT_EQ(script.stops.size(), 5u);
    EXPECT_EQ(script.stops[1].pc, at("after"));
    // sub sets d3 to 8 after its own call of leaf, so this value proves that stepping over ran the
    // nested call too.
    EXPECT_EQ(script.regs[1].d3, 8u); // sub ran whole
    EXPECT_EQ(script.stops[2].pc, at("service"));
    EXPECT_EQ(script.stops[3].pc, at("back"));
    // Arriving where runTo was sent has a kind of its own, so a listener can tell it from a
    // breakpoint.
    EXPECT_EQ(script.stops[4].kind, DebugStop::Kind::Location);
    EXPECT_EQ(script.stops[4].pc, at("last"));
    EXPECT_EQ(ram16(0xA08), 2u); // the service was served on the way
}

// step(2) runs two instructions but reports one stop, hence 3 stops in all. The second instruction
// is the rts of leaf, so the thread is then inside sub, and stepOut from there ends at after.
TEST_F(DebuggerTest, StepAndFinishLeaveTheSubroutine) {
    Debugger again(*taviko);
    Script steps(again);
    again.addBreakpoint(at("leaf"));
    steps.actions = {
        [](Debugger& d) { d.step(2); },   // mov 9,d0; rts
        [](Debugger& d) { d.stepOut(); }, // out of sub, past its rts
    };
    startMain();
    runToEnd();
    ASSERT_EQ(steps.stops.size(), 3u);
    EXPECT_EQ(steps.stops[1].pc, at("sub") + 5); // mov 8,d3 after jsr leaf
    EXPECT_EQ(steps.stops[2].pc, at("after"));
    EXPECT_EQ(steps.stops[2].reason, "finished");
}

// On the rts itself the very next instruction already leaves leaf. The stop must come right there,
// at sub+5; waiting for one more return would overshoot to after.
TEST_F(DebuggerTest, FinishFromTheReturnItselfStopsInTheCaller) {
    Debugger debugger(*taviko);
    Script script(debugger);
    debugger.addBreakpoint(at("leaf") + 2); // its rts
    script.actions = {[](Debugger& d) { d.stepOut(); }};
    startMain();
    runToEnd();
    ASSERT_EQ(script.stops.size(), 2u);
    EXPECT_EQ(script.stops[1].pc, at("sub") + 5);
    EXPECT_EQ(script.stops[1].reason, "finished");
}

// A watchpoint is hit when the access and the watched range share a byte. A store of 3 bytes at
// 0x9000 covers 0x9000 to 0x9002, so watching 0x9002 stops five times and watching from 0x9003
// never. At 0x9001 five writes and one 2-byte read make 6 stops.
TEST_F(DebuggerTest, WatchpointsSeeCpuAccessesAndServiceWrites) {
    struct Case {
        Debugger::Access access;
        uint32_t address;
        uint32_t length;
        std::size_t stops;
        const char* firstReason;
    };
    const Case cases[] = {
        // movx d1,(0,a0) writes 3 bytes at 0x9000, five times; mov (0x9000),d0 reads 16 bits once.
        {Debugger::Access::Write, 0x9000, 1, 5, "watchpoint 1: write of 3 bytes at 0x009000 by"},
        {Debugger::Access::Write, 0x9002, 1, 5, "watchpoint 1: write of 3 bytes at 0x009000 by"},
        {Debugger::Access::Read, 0x9000, 3, 1, "watchpoint 1: read of 2 bytes at 0x009000 by"},
        {Debugger::Access::ReadWrite, 0x9001, 1, 6, "watchpoint 1: write"},
        {Debugger::Access::Write, 0x9003, 4, 0, ""},
        {Debugger::Access::Write, 0xA08, 2, 1,
         "watchpoint 1: written by the service "
         "TAV_COUNTDOWN_START"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.address) + " access " +
                     std::to_string(static_cast<int>(c.access)));
        reset();
        SetUp();
        Debugger debugger(*taviko);
        Script script(debugger);
        debugger.addWatchpoint(c.address, c.length, c.access);
        startMain();
        runToEnd();
        ASSERT_EQ(script.stops.size(), c.stops);
        if (c.stops > 0) {
            // Only the beginning is compared; for CPU accesses the reason goes on after the word
            // by.
            EXPECT_EQ(script.stops[0].reason.rfind(c.firstReason, 0), 0u) << script.stops[0].reason;
            EXPECT_EQ(script.stops[0].kind, DebugStop::Kind::Watchpoint);
        }
    }
}

TEST_F(DebuggerTest, AnEditWhileStoppedIsNoHitAndPokeWritesMemory) {
    Debugger debugger(*taviko);
    Script script(debugger);
    debugger.addWatchpoint(0x9100, 2, Debugger::Access::Write);
    debugger.addBreakpoint(at("sub"));
    // The poke hits a watched address during the breakpoint's stop. A single stop in the end shows
    // that it did not count as a write by the program, while the value still reached memory.
    script.actions = {[](Debugger& d) { d.poke(0x9100, 0x1234, 2); }};
    startMain();
    runToEnd();
    ASSERT_EQ(script.stops.size(), 1u);
    EXPECT_EQ(ram16(0x9100), 0x1234u);
}

TEST_F(DebuggerTest, CatchesStopAtACallAndTheEnd) {
    {
        Debugger debugger(*taviko);
        Script script(debugger);
        // The catch names one call by group and number, so other tavsys calls would pass it.
        debugger.addCatch(Debugger::Catch::Kind::Call, ServiceCalls::Group::Tavsys, 0x125);
        debugger.addCatch(Debugger::Catch::Kind::End);
        // Starts at 1 so that the 0 expected below can only come from the action having run during
        // the stop.
        uint32_t countdownAtStop = 1;
        script.actions = {[&](Debugger&) { countdownAtStop = ram16(0xA08); }};
        startMain();
        runToEnd();
        ASSERT_EQ(script.stops.size(), 2u);
        EXPECT_EQ(script.stops[0].reason, "call TAV_COUNTDOWN_START");
        EXPECT_EQ(script.stops[0].pc, at("service"));
        EXPECT_EQ(countdownAtStop, 0u); // stopped before it was served
        EXPECT_EQ(script.stops[1].kind, DebugStop::Kind::End);
        EXPECT_EQ(script.stops[1].reason, "program ended");
    }
}

TEST_F(DebuggerTest, ACaughtFaultStopsTheThreadThatFaulted) {
    // Replaces the fixture's program with one whose first byte is no instruction, so the fault
    // comes in the first slice.
    load("start: .byte 0xff\n mov 1,d0\n rts");
    Debugger debugger(*taviko);
    Script script(debugger);
    debugger.addCatch(Debugger::Catch::Kind::Fault);
    startMain();
    slice();
    ASSERT_EQ(script.stops.size(), 1u);
    EXPECT_EQ(script.stops[0].kind, DebugStop::Kind::Fault);
    // The program counter follows in the text, so only the part before it is compared.
    EXPECT_EQ(script.stops[0].reason.rfind("fault: undefined instruction at pc", 0), 0u)
        << script.stops[0].reason;
}

TEST_F(DebuggerTest, AStopInATimerThreadNamesIt) {
    // Starts from a fresh machine, since this test brings its own program with a timer function in
    // place of the shared one.
    reset();
    Assembler as;
    ASSERT_TRUE(as.assembleText(R"(
        .org    0x8000
start:  mov     2,d1                    ; bi_tmset: 64 Hz, period 1
        mov     1,d2
        mov     tick,a1
        mov     0x11c,d0
        jsr     bios
        mov     0x117,d0                ; bi_getbtn: waits for a button
        jsr     bios
        rts
bios:   add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
        rts
tick:   mov     1,d0
        rts)"));
    std::memcpy(ram() + org, as.image().data(), as.image().size());
    uint32_t tick = 0;
    for (const auto& [name, address] : as.labels()) {
        // Keeps the address once tick is found; the other labels leave it as it is.
        tick = name == "tick" ? address : tick;
    }
    Debugger debugger(*taviko);
    Script script(debugger);
    startMain();
    slice(); // the timer is set; the main thread waits
    // Set only after the first slice, so the breakpoint meets a timer that already exists and a
    // thread created for it later.
    debugger.addBreakpoint(tick);
    // Several ticks are given because the timer's thread need not run in the very slice of the
    // first one.
    for (int i = 0; i < 3; ++i) {
        taviko->interrupt64Hz();
        slice();
    }
    // The function runs again at later ticks and may stop again, so the count is a lower bound.
    ASSERT_GE(script.stops.size(), 1u);
    EXPECT_EQ(script.stops[0].threadName.rfind("timer ", 0), 0u) << script.stops[0].threadName;
    EXPECT_EQ(script.stops[0].pc, tick);
}

TEST_F(DebuggerTest, PauseStopsAtTheNextInstruction) {
    Debugger debugger(*taviko);
    Script script(debugger);
    startMain();
    // Asked for before the first slice, the pause takes effect at the first instruction, so pc is
    // still org.
    debugger.pause();
    slice();
    ASSERT_EQ(script.stops.size(), 1u);
    EXPECT_EQ(script.stops[0].kind, DebugStop::Kind::Pause);
    EXPECT_EQ(script.stops[0].pc, org);
    // A pause is used up by its stop and leaves nothing armed behind.
    EXPECT_FALSE(debugger.isArmed());
}

} // namespace
