#include "cpufixture.h"

#include <utility>
#include <vector>

namespace {

class Traps : public CpuFixture {};

TEST_F(Traps, UndefinedInstructions) {
    struct U {
        std::vector<uint8_t> bytes;
        uint32_t pc;
    };
    for (const U& u : std::vector<U>{{{0xFF}, org + 1},
                                     {{0xF3, 0xFF}, org + 2},
                                     {{0xF2, 0xA0}, org + 2},
                                     {{0xF0, 0x10}, org + 2},
                                     {{0xF4, 0xE2}, org + 2},
                                     {{0xF5, 0x40}, org + 2},
                                     {{0xF7, 0xE0}, org + 2}}) {
        SetUp();
        std::copy(u.bytes.begin(), u.bytes.end(), ram() + org);
        cpu->cycles = 100;
        try {
            cpu->emulate();
            ADD_FAILURE() << "no fault for 0x" << std::hex << int(u.bytes[0]);
        } catch (const UndefinedInstructionException& e) {
            EXPECT_STREQ(e.getRegisterString(), registerText(cpu->registers).c_str());
        }
        EXPECT_EQ(cpu->cycles, -1);
        EXPECT_EQ(cpu->registers.pc, u.pc);
    }
}

TEST_F(Traps, OddAccessCarriesTheRegisters) {
    memory.setWarnOddAccess(true);
    load("mov d0,(a0)");
    cpu->registers.a0 = 0x2001;
    cpu->registers.d0 = 0x1234;
    try {
        step();
        FAIL() << "no fault";
    } catch (const OddAccessException& e) {
        EXPECT_STREQ(e.getRegisterString(), registerText(cpu->registers).c_str());
        EXPECT_EQ(e.getEffectiveAddress(), 0x2001u);
    }
    EXPECT_EQ(ram()[0x2001], 0); // nothing written
    EXPECT_EQ(cpu->registers.pc, org + 1);

    // A call whose stack slot is odd fails with a3 already lowered and pc after the call.
    SetUp();
    memory.setWarnOddAccess(true);
    load("jsr 0x9000");
    cpu->registers.a3 = 0x7001;
    EXPECT_THROW(step(), OddAccessException);
    EXPECT_EQ(cpu->registers.a3, 0x6FFDu);
    EXPECT_EQ(cpu->registers.pc, org + 3);

    // Byte accesses are never refused; with the check off odd words go through.
    SetUp();
    memory.setWarnOddAccess(true);
    load("movb d0,(a0)");
    cpu->registers.a0 = 0x2001;
    cpu->registers.d0 = 0x12;
    EXPECT_NO_THROW(step());
    SetUp();
    memory.setWarnOddAccess(false);
    load("mov d0,(a0)");
    cpu->registers.a0 = 0x2001;
    cpu->registers.d0 = 0x1234;
    EXPECT_NO_THROW(step());
    EXPECT_EQ(ram24(0x2000), 0x123400u);
}

TEST_F(Traps, JsrThroughRegisterOffersTheCallFirst) {
    // Result 0: an ordinary call.
    load("jsr (a1)");
    cpu->registers.a1 = 0x9000;
    cpu->registers.a3 = 0x7000;
    log.result = 0;
    EXPECT_EQ(step(), 1 + 3 + 2);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].target, 0x9000u);
    EXPECT_EQ(log.calls[0].registers.pc, org + 2); // pc already after the call
    EXPECT_EQ(log.calls[0].registers.a3, 0x7000u);
    EXPECT_EQ(cpu->registers.pc, 0x9000u);
    EXPECT_EQ(cpu->registers.a3, 0x6FFCu);
    EXPECT_EQ(ram24(0x6FFC), org + 2);

    // Result 1: the ROM entry was served; the pushed register comes back from the stack.
    SetUp();
    load("jsr (a1)");
    cpu->registers.a1 = 0x080200;
    cpu->registers.a3 = 0x6FFC;
    put24(0x6FFC, 0x123456);
    log.result = 1;
    log.service = [](Register* r) { r->d0 = 0x77; };
    EXPECT_EQ(step(), 1 + 5);
    EXPECT_EQ(cpu->registers.a1, 0x123456u);
    EXPECT_EQ(cpu->registers.a3, 0x7000u);
    EXPECT_EQ(cpu->registers.d0, 0x77u);
    EXPECT_EQ(cpu->registers.pc, org + 2);

    // Result 1 through a3 itself: a3 = the stacked value + 4.
    SetUp();
    load("jsr (a3)");
    cpu->registers.a3 = 0x6FFC;
    put24(0x6FFC, 0x5000);
    log.result = 1;
    step();
    EXPECT_EQ(cpu->registers.a3, 0x5004u);

    // Result 2: a system call was served; nothing more, no further charge.
    SetUp();
    load("jsr (a0)");
    cpu->registers.a0 = 0x120;
    cpu->registers.a3 = 0x7000;
    log.result = 2;
    log.service = [](Register* r) { r->pc = 0xA000; };
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(cpu->registers.pc, 0xA000u);
    EXPECT_EQ(cpu->registers.a3, 0x7000u);

    // Only jsr (An) is offered: jmp (An) and jsr d16 are not.
    SetUp();
    load("jmp (a0)");
    cpu->registers.a0 = 0x080200;
    step();
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(cpu->registers.pc, 0x080200u);
}

TEST_F(Traps, JsrThroughRegisterWithoutDispatcherIsAPlainCall) {
    Cpu bare(org, 0x7000, nullptr, &memory);
    load("jsr (a2)");
    bare.registers.a2 = 0x9000;
    bare.cycles = 10;
    bare.emulate();
    EXPECT_EQ(bare.registers.pc, 0x9000u);
    EXPECT_EQ(bare.cycles, 10 - 6);
}

TEST_F(Traps, ServiceFaultsPassThrough) {
    load("jsr (a0)");
    cpu->registers.a0 = 0x100;
    log.service = [](Register*) { throw MemoryBoundaryException(); };
    EXPECT_THROW(step(), MemoryBoundaryException);
}

TEST_F(Traps, ProgramCounterIsNotReducedTo24Bits) {
    // jmp d16 of -0x8000 from 0x8000 lands at 3.
    load("jmp 3");
    step();
    EXPECT_EQ(cpu->registers.pc, 3u);
    // Beyond device RAM, zeros are fetched: mov d0,(a0) again and again.
    cpu->registers.pc = 0xFFFFFFFF;
    cpu->registers.a0 = 0x2000;
    cpu->registers.d0 = 0x4455;
    EXPECT_EQ(step(), 2 + 1);
    EXPECT_EQ(cpu->registers.pc, 0u); // 32-bit wrap, not 24-bit
    EXPECT_EQ(ram24(0x2000), 0x4455u);
}

class Observer : public CpuObserver {
public:
    void beforeInstruction(const Cpu& cpu) override { seen.push_back(cpu.registers.pc); }
    std::vector<uint32_t> seen;
};

TEST_F(Traps, ObserverSeesEveryInstruction) {
    load("nop\n nop\n mov 1,d0");
    Observer o;
    cpu->setObserver(&o);
    step();
    step();
    step();
    EXPECT_EQ(o.seen, (std::vector<uint32_t>{org, org + 1, org + 2}));
    cpu->setObserver(nullptr);
    step();
    EXPECT_EQ(o.seen.size(), 3u);
}

// The on-chip timers: every case starts from a cleared half tick.
class CpuTimer : public CpuFixture {
protected:
    void SetUp() override {
        CpuFixture::SetUp();
        cpu->setEnableCpuTimer(true);
    }
};

TEST_F(CpuTimer, StandsStillWhenOff) {
    cpu->setEnableCpuTimer(false);
    ram()[0xFE20] = 0x80;
    ram()[0xFE10] = 10;
    ram()[0xFE00] = 5;
    load("mov 1,d0\n nop");
    step();
    step();
    EXPECT_EQ(ram()[0xFE00], 5);
}

TEST_F(CpuTimer, TimerZeroCountsHalfTheCycles) {
    struct T {
        int count, elapsed, after;
    };
    for (const T& t : std::vector<T>{{5, 4, 3}, {5, 10, 0}, {3, 10, 8}}) {
        SetUp();
        ram()[0xFE20] = 0x80;
        ram()[0xFE10] = 10;
        ram()[0xFE00] = static_cast<uint8_t>(t.count);
        cpu->mn10200_cpu_timer(t.elapsed);
        EXPECT_EQ(ram()[0xFE00], t.after) << t.count << " after " << t.elapsed;
    }
}

TEST_F(CpuTimer, RunsAfterEachInstructionWithItsWholeCost) {
    ram()[0xFE20] = 0x80;
    ram()[0xFE10] = 100;
    ram()[0xFE00] = 50;
    load("mul d0,d1"); // 13 cycles with the fetch: 6 ticks and a half
    step();
    EXPECT_EQ(ram()[0xFE00], 44);
    cpu->registers.pc = org;
    step(); // the carried half tick completes a seventh
    EXPECT_EQ(ram()[0xFE00], 37);
}

TEST_F(CpuTimer, HalfTickCarries) {
    ram()[0xFE20] = 0x80;
    ram()[0xFE10] = 100;
    ram()[0xFE00] = 50;
    cpu->mn10200_cpu_timer(3);
    EXPECT_EQ(ram()[0xFE00], 49);
    cpu->mn10200_cpu_timer(3);
    EXPECT_EQ(ram()[0xFE00], 47);
}

TEST_F(CpuTimer, TimerOneCountsUnderflowsOfTimerZero) {
    ram()[0xFE20] = 0x80;
    ram()[0xFE10] = 2;
    ram()[0xFE00] = 1;
    ram()[0xFE24] = 0x81;
    ram()[0xFE11] = 4;
    ram()[0xFE01] = 3;
    cpu->mn10200_cpu_timer(10); // 5 ticks from 1 with base 2: count 0 and 2 underflows
    EXPECT_EQ(ram()[0xFE00], 0);
    EXPECT_EQ(ram()[0xFE01], 1);
    cpu->mn10200_cpu_timer(2); // one tick from 0: reload to 1, one underflow
    EXPECT_EQ(ram()[0xFE00], 1);
    EXPECT_EQ(ram()[0xFE01], 0);
}

TEST_F(CpuTimer, TimerOneNeedsItsClockSource) {
    ram()[0xFE20] = 0x80;
    ram()[0xFE10] = 2;
    ram()[0xFE00] = 1;
    ram()[0xFE24] = 0x80;
    ram()[0xFE11] = 4;
    ram()[0xFE01] = 3;
    cpu->mn10200_cpu_timer(10);
    EXPECT_EQ(ram()[0xFE01], 3);
    EXPECT_EQ(ram()[0xFE00], 0);
    ram()[0xFE20] = 0x81; // timer 0 on another clock: stands still
    cpu->mn10200_cpu_timer(10);
    EXPECT_EQ(ram()[0xFE00], 0);
}

TEST_F(CpuTimer, Prescalers) {
    struct P {
        int elapsed, after;
    };
    for (int p = 0; p < 2; ++p) {
        for (const P& c : std::vector<P>{{5, 8}, {6, 7}, {1, 4}}) {
            SetUp();
            ram()[0xFE2A + 4 * p] = 0x80;
            ram()[0xFE1A + p] = 8;
            ram()[0xFE0A + p] = 5;
            cpu->mn10200_cpu_timer(c.elapsed);
            EXPECT_EQ(ram()[0xFE0A + p], c.after) << "prescaler " << p << " after " << c.elapsed;
            EXPECT_EQ(ram()[0xFE00], 0); // drives nothing
        }
    }
}

TEST_F(CpuTimer, ZeroBaseNeverDivides) {
    ram()[0xFE20] = 0x80;
    ram()[0xFE24] = 0x81;
    ram()[0xFE2A] = 0x80;
    ram()[0xFE2E] = 0x80;
    ram()[0xFE00] = 7;
    ram()[0xFE01] = 7;
    ram()[0xFE0A] = 7;
    ram()[0xFE0B] = 7;
    cpu->mn10200_cpu_timer(1000);
    for (int a : {0xFE00, 0xFE01, 0xFE0A, 0xFE0B}) {
        EXPECT_EQ(ram()[a], 7) << std::hex << a;
    }
    // Timer 0 with a zero base: timer 1 behind it gets no underflow either.
    ram()[0xFE11] = 4;
    cpu->mn10200_cpu_timer(1000);
    EXPECT_EQ(ram()[0xFE01], 7);
}

} // namespace

namespace {

class Run : public CpuFixture {};

TEST_F(Run, StopsWhenTheBudgetIsSpent) {
    load("l: nop\n bra l"); // 2 + 3 cycles a round
    cpu->cycles = 13;
    EXPECT_EQ(cpu->run(), -2); // three rounds and a nop leave 1; the last bra overdraws
    EXPECT_EQ(cpu->getInstructionCount(), 6u);
    EXPECT_EQ(cpu->registers.pc, org);
    cpu->cycles = 0;
    EXPECT_EQ(cpu->run(), 0); // nothing to spend: nothing runs
    EXPECT_EQ(cpu->getInstructionCount(), 6u);
}

TEST_F(Run, StopsAfterAServedCallOnly) {
    load("l: jsr (a0)\n nop\n bra l");
    cpu->registers.a0 = 0x9000;
    put24(0x9000, 0xFE); // rts
    ram()[0x9000] = 0xFE;
    log.result = 0; // ordinary calls do not stop it
    cpu->cycles = 30;
    cpu->run();
    EXPECT_LE(cpu->cycles, 0);
    EXPECT_GT(log.calls.size(), 1u);

    SetUp();
    load("l: jsr (a0)\n nop\n bra l");
    cpu->registers.a0 = 0x120;
    log.result = 2;
    cpu->cycles = 1000;
    EXPECT_EQ(cpu->run(), 1000 - 1);
    EXPECT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(cpu->registers.pc, org + 2);
}

// The last bytes of device RAM run one instruction at a time through the careful handlers;
// a call served there still ends the run.
TEST_F(Run, ServedCallAtTheEndOfDeviceRam) {
    const uint32_t at = Memory::size - 6;
    load("add 1,d0\n jsr (a1)\n add 1,d1", at);
    cpu->registers.pc = at;
    cpu->registers.a1 = 0x120;
    cpu->registers.psw = 0x0F00;
    log.result = 2;
    cpu->cycles = 1000;
    EXPECT_EQ(cpu->run(), 1000 - 3 - 2); // waits of slow RAM; the served call costs its fetch
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].registers.psw, 0x0F00); // what add 1,d0 left: no flag set
    EXPECT_EQ(cpu->registers.pc, at + 4);
    EXPECT_EQ(cpu->registers.d0, 1u);
    EXPECT_EQ(cpu->registers.d1, 0u);
    EXPECT_EQ(cpu->getInstructionCount(), 2u);
}

TEST_F(Run, FaultsCarryTheRegisters) {
    memory.setWarnOddAccess(true);
    load("nop\n mov d0,(a0)");
    cpu->registers.a0 = 0x2001;
    cpu->cycles = 100;
    try {
        cpu->run();
        FAIL() << "no fault";
    } catch (const OddAccessException& e) {
        EXPECT_STREQ(e.getRegisterString(), registerText(cpu->registers).c_str());
    }
    EXPECT_EQ(cpu->getInstructionCount(), 2u); // the faulting one counts as started

    SetUp();
    ram()[org] = 0xFF;
    cpu->cycles = 100;
    EXPECT_THROW(cpu->run(), UndefinedInstructionException);
    EXPECT_EQ(cpu->cycles, -1);
    EXPECT_EQ(cpu->getInstructionCount(), 1u);
}

// run() keeps pc and the budget outside the Cpu while it loops: whatever it leaves behind,
// normally or by a fault, must be what the same instructions leave through emulate().
TEST_F(Run, LeavesWhatSteppingLeaves) {
    struct Case {
        const char* name;
        const char* source;
        int budget;
        bool faults;
        uint32_t at = CpuFixture::org;
    };
    const Case cases[] = {
        {"alu and page-prefixed flags",
         "l: mov 0x7ff0,d0\n add 0x20,d0\n cmp 0x7fff,d0\n bltx l2\n mulu d0,d1\n"
         "l2: lsr d0\n btst 1,d0\n beq l\n subc d1,d0\n mov psw,d2\n bra l",
         997, false},
        {"calls and memory",
         "mov 0x9000,a0\n l: jsr f\n movx d0,(0,a0)\n add 4,a0\n bra l\n"
         "f: mov (a0),d1\n add d1,d0\n movbu (1,a0),d2\n rts",
         1001, false},
        {"odd access part-way",
         "mov 0x6000,a0\n l: add 2,a0\n mov d0,(a0)\n cmp 0x6010,a0\n bne l\n"
         " add 1,a0\n mov d0,(a0)",
         500, true},
        {"undefined part-way", "mov 6,d0\n l: add -1,d0\n bne l\n .byte 0xf3, 0xff", 500, true},
        // From the slow part of device RAM past its end, where zeros are fetched: the
        // last instruction's field is cut by the end (mov 0x34,d0), then mov d0,(a0) repeats.
        {"past the end of device RAM",
         "mov 0x6000,a0\n add 0x7f,d1\n cmp 0x7fff,d1\n add 0x1234,d1\n mov 0x100,d2\n"
         " add d2,a0\n mulu d1,d2\n addc d1,d2\n mov psw,d3\n bra e\n nop\n e: .byte 0xf8, 0x34",
         400, false, Memory::size - 29},
        // The same careful steps, faulting there.
        {"undefined at the end of device RAM", "mov 5,d0\n l: add -1,d0\n bne l\n .byte 0xff", 500,
         true, Memory::size - 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome after[2];
        for (const bool stepping : {false, true}) {
            SetUp();
            memory.setWarnOddAccess(true);
            load(c.source, c.at);
            cpu->registers.pc = c.at;
            after[stepping] = spend(stepping, c.budget, 0x5F00, 0x9100);
            EXPECT_EQ(after[stepping].faulted, c.faults);
        }
        EXPECT_GT(after[0].count, 10u);
        expectSame(after[0], after[1]);
    }
}

// A service called from inside run() sees the current pc and budget, and what it changes
// there is what the loop goes on with.
TEST_F(Run, ServicesSeeAndChangePcAndBudget) {
    load("l: nop\n jsr (a0)\n nop\n bra l");
    cpu->registers.a0 = 0x9000;
    ram()[0x9000] = 0xFE; // rts
    std::vector<std::pair<uint32_t, int32_t>> seen;
    log.result = 0;
    log.service = [&](Register* r) {
        seen.emplace_back(r->pc, cpu->cycles);
        if (seen.size() == 1) {
            cpu->cycles += 20; // a service may lend the thread more time
        }
    };
    cpu->cycles = 12;
    cpu->run();
    // nop (2), then the jsr's fetch (1) before the call. Without the lent cycles the budget
    // would end in the first round; with them the loop comes round to call again.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(org + 3, 12 - 2 - 1));
    EXPECT_EQ(seen[1].first, org + 3);
    EXPECT_LE(cpu->cycles, 0);

    // A served call that moves pc: the loop stops there with the budget the service left.
    SetUp();
    load("l: nop\n jsr (a0)\n bra l");
    log.result = 2;
    log.service = [&](Register* r) {
        r->pc = 0x8800;
        cpu->cycles = 77;
    };
    cpu->cycles = 1000;
    EXPECT_EQ(cpu->run(), 77);
    EXPECT_EQ(cpu->registers.pc, 0x8800u);
    EXPECT_EQ(cpu->getInstructionCount(), 2u);
}

} // namespace

namespace {

// An overlay that answers every read with 0xA5 bytes and records writes.
class ProbeOverlay : public MemoryOverlay {
public:
    ProbeOverlay(unsigned long begin, unsigned long end, std::vector<unsigned long>* writes)
        : MemoryOverlay(begin, end), writes(writes) {}
    bool read8(unsigned long, unsigned char* out) override {
        *out = 0xA5;
        return true;
    }
    bool read16(unsigned long, unsigned short* out) override {
        *out = 0xA5A5;
        return true;
    }
    bool read24(unsigned long, unsigned long* out) override {
        *out = 0xA5A5A5;
        return true;
    }
    bool write8(unsigned long a, unsigned char) override {
        writes->push_back(a);
        return true;
    }
    bool write16(unsigned long a, unsigned short) override {
        writes->push_back(a);
        return true;
    }
    bool write24(unsigned long a, unsigned long) override {
        writes->push_back(a);
        return true;
    }

private:
    std::vector<unsigned long>* writes;
};

// Instructions reach the ports and the font area through the memory view, next to RAM.
TEST_F(Traps, OverlaysAnswerInsteadOfRam) {
    std::vector<unsigned long> writes;
    MemoryForCpu view(device, std::make_unique<ProbeOverlay>(0x10, 0x18, &writes),
                      std::make_unique<ProbeOverlay>(0x200000, 0x234000, &writes), nullptr);
    // One instruction at a time, and in a run that stops at the nop after them.
    for (const bool stepping : {true, false}) {
        SCOPED_TRACE(stepping ? "emulate" : "run");
        writes.clear();
        SetUp();
        Cpu c(org, 0x7000, nullptr, &view);
        load("movb d0,(0x10)\n mov d0,(0x16)\n mov (0x14),d1\n movbu (0x18),d2\n"
             "mov (0x201000),a1\n mov d0,(0x17)\n nop");
        ram()[0x14] = 0x11;
        ram()[0x18] = 0x22;
        c.registers.d0 = 0x1234;
        if (stepping) {
            c.cycles = 100;
            for (int k = 0; k < 6; ++k) {
                c.emulate();
            }
        } else {
            c.cycles = 3 + 1 + 4 + 2 + 6 + 4 + 1; // the six instructions' cost, plus one
            c.run();
            EXPECT_EQ(c.getInstructionCount(), 7u);
        }
        EXPECT_EQ(writes, (std::vector<unsigned long>{0x10, 0x16, 0x17}));
        EXPECT_EQ(ram()[0x10], 0);
        EXPECT_EQ(ram()[0x16], 0);
        EXPECT_EQ(c.registers.d1, 0xFFA5A5u); // the port, not the RAM byte beneath
        EXPECT_EQ(c.registers.d2, 0x22u);     // first byte past the ports is RAM
        EXPECT_EQ(c.registers.a1, 0xA5A5A5u);
    }
}

} // namespace
