/*
 * Checks the BIOS services by running the four-instruction call sequence on an emulated main
 * thread and comparing what comes back in the registers. The fixture places the sequence at org,
 * and call() loads a register set, steps to the end of the sequence and leaves the thread stopped
 * there for inspection. Function numbers go in d0, whose low byte is the group, as in 0x119 for
 * group 25. Services with lasting effects are also checked through the key queue, the timer
 * managers and the thread list, where sound players live as threads beside the main one.
 */
#include "lcd/testenv.h"
#include "sound/soundsyncnull.h"
#include "support/machinefixture.h"
#include "tavsys/interruption.h"
#include "timer/timermgr.h"
#include "wbios/wbios.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// A BIOS call the device's way: a2 pushed, loaded with the service entry, jsr (a2).
const char* const biosCall = "add -4,a3\n mov a2,(0,a3)\n mov 0x80200,a2\n jsr (a2)\n nop";

class Bios : public MachineFixture {
public:
    void SetUp() override {
        MachineFixture::SetUp();
        load(biosCall);
        // load() gives the length in bytes, and the closing nop takes one byte, so this is the
        // address jsr returns to.
        callEnd = org + static_cast<uint32_t>(load(biosCall)) - 1; // before the nop
        startMain(org);
    }
    // Runs the call's four instructions with the registers of before.
    void call(const Register& before) {
        // The whole register set is replaced first, so pc has to be set after it; base() leaves pc
        // alone.
        regs() = before;
        regs().pc = org;
        Cpu& cpu = taviko->getMainThread()->getCpu();
        for (int i = 0; i < 4; ++i) {
            // Refilled before each instruction, so a negative count after call() can only come
            // from the last one, the jsr into the service.
            cpu.cycles = 1000;
            cpu.emulate();
        }
    }
    // Registers hold distinct values so that one a service changes by mistake shows up in the
    // comparison. a3 is the stack pointer: the call pushes a2 at 0x7000 - 4 = 0x6FFC.
    static Register base(uint32_t d0) {
        Register r;
        r.d0 = d0;
        r.d1 = 0x222222;
        r.d2 = 0x333333;
        r.d3 = 0x444444;
        r.a0 = 0x555555;
        r.a1 = 0x9000;
        r.a2 = 0x777777;
        r.a3 = 0x7000;
        return r;
    }
    uint32_t callEnd = 0;
    int players() {
        int n = 0;
        for (auto& m : *taviko->getThreadList()) {
            // The cast yields null for the main thread, so only sound players add 1.
            n += dynamic_cast<Sound*>(m.get()) != nullptr;
        }
        return n;
    }
};

// A case states only the registers its function changes; the others must come back as they went
// in. Numbers that name no function therefore have an empty expect.
TEST_F(Bios, EveryFunction) {
    struct Case {
        const char* name;
        Register before;
        std::function<void(Register&)> expect;
        std::function<void(Bios&)> prepare = [](Bios&) {};
        std::function<void(Bios&)> check = [](Bios&) {};
    };
    const Case cases[] = {
        {"getbtn with Menu queued", base(0x117), [](Register& r) { r.d1 = 0x02; },
         [](Bios& t) { t.keys().enQueueKey(0x4002); },
         [](Bios& t) { EXPECT_EQ(t.mainState(), threadstate::running); }},
        {"getbtn with nothing queued", base(0x117), [](Register&) {}, [](Bios&) {},
         [](Bios& t) { EXPECT_EQ(t.mainState(), threadstate::waitingButton); }},
        {"sensbtn with Enter queued", base(0x217),
         [](Register& r) {
             // The low byte of the queued key 0x2008. The check that one key is still queued shows
             // that sensbtn looks without taking.
             r.d1 = 0x08;
             r.d2 = 1;
         },
         [](Bios& t) { t.keys().enQueueKey(0x2008); },
         [](Bios& t) { EXPECT_EQ(t.keys().count(), 1); }},
        {"sensbtn on an empty queue", base(0x217), [](Register& r) { r.d2 = 0; }},
        {"0xB18", base(0xB18), [](Register& r) { r.d1 = 0; }},
        {"tmread", base(0x11A),
         [](Register& r) {
             r.d1 = 0;
             r.d2 = 0x07;
             r.d3 = 0x08;
             r.a1 = 0x09;
         }},
        {"dtread", base(0x31A),
         [](Register& r) {
             r.d1 = 0;
             r.d2 = 0x2024;
             r.d3 = 0x03;
             r.a1 = 0x05;
         }},
        {"0x51D", base(0x51D), [](Register& r) { r.d1 = 0x87; }},
        {"0x101D", base(0x101D), [](Register& r) { r.d1 = 0x87; }},
        {"0x81D", base(0x81D),
         [](Register& r) {
             r.d1 = 0x6800;
             r.d2 = 0x989;
         }},
        {"0x111D", base(0x111D), [](Register& r) { r.d1 = 0; }},
        {"0x118 is no function", base(0x118), [](Register&) {}},
        {"group 25 has none", base(0x119), [](Register&) {}},
        {"0x217 with a high bit is another value", base(0x10217), [](Register&) {}},
        {"buzzinit", base(0xB1D), [](Register&) {}, [](Bios&) {},
         [](Bios& t) {
             // The settings are kept whole: all 24 bits of d1 and d2 come back, not just a low
             // byte.
             BiosIntr* b = t.taviko->getMainThread()->getInterruption().getBiosIntr();
             EXPECT_EQ(b->getBuzzerVolume(), 0x222222);
             EXPECT_EQ(b->getBuzzerTempo(), 0x333333);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts over for each case: the key sensbtn leaves queued would otherwise be found by the
        // next case, which needs an empty queue.
        SetUp();
        c.prepare(*this);
        call(c.before);
        Register expect = c.before;
        expect.pc = callEnd;
        c.expect(expect);
        expect.a2 = 0x777777; // restored from the stack
        expect.psw = 0x44;    // the carries of add -4,a3 on 0x7000
        EXPECT_EQ(registerText(regs()), registerText(expect));
        c.check(*this);
    }
}

// The calls build on each other: the limits are reached by the timers created before, and the
// later deletions and the reuse of a resource count on the four that exist after the loop.
TEST_F(Bios, TimerCreationByRate) {
    struct Case {
        uint32_t d0, rate;
        bool created;
    };
    // Program timers: 2 at 1 Hz, 1 at 4 Hz, 1 at 64 Hz; system timers: 4, 5, 3.
    const Case program[] = {{0x11C, 0, true},  {0x11C, 0, true},  {0x11C, 0, false},
                            {0x11C, 1, true},  {0x11C, 1, false}, {0x11C, 2, true},
                            {0x11C, 2, false}, {0x11C, 3, false}, {0x11C, 0x12, false}};
    std::set<uint32_t> addresses;
    for (const Case& c : program) {
        Register before = base(c.d0);
        before.d1 = c.rate;
        before.d2 = 0x10005; // 16 bits: period 5
        // With a0 = 0 going in, a rate that does not exist reports d1 = 1, because a0 is still 0
        // afterwards. The call with 0x1234 further down shows the other side: a0 stays nonzero and
        // d1 is 0.
        before.a0 = 0;
        call(before);
        EXPECT_EQ(regs().d1, c.created ? 0u : 1u) << c.rate;
        if (c.created) {
            EXPECT_NE(regs().a0, 0u);
            EXPECT_EQ(ram16(regs().a0), 5u);
            addresses.insert(regs().a0);
        } else {
            EXPECT_EQ(regs().a0, 0u);
        }
    }
    // Four creations succeed, 2 + 1 + 1, and their counters lie 0x1000 apart. A counter handed out
    // twice would make the set smaller.
    EXPECT_EQ(addresses, (std::set<uint32_t>{0x20FFE, 0x21FFE, 0x22FFE, 0x23FFE}));

    // A rate that does not exist keeps a0.
    Register before = base(0x11C);
    before.d1 = 3;
    before.a0 = 0x1234;
    call(before);
    EXPECT_EQ(regs().a0, 0x1234u);
    EXPECT_EQ(regs().d1, 0u);

    // Deleting: through the program manager only; d1 = 0 either way.
    for (uint32_t address : {0x21FFEu, 0x21FFEu, 0x99999u}) {
        // The first address is a live timer, the second is the same one already deleted, the third
        // was never a timer.
        Register del = base(0x21C);
        del.a0 = address;
        call(del);
        EXPECT_EQ(regs().d1, 0u);
    }
    // Four created less one deleted; the repeated and the unknown address removed nothing.
    EXPECT_EQ(taviko->getTimerMgr()->countTimers(), 3);

    // Bit 16 of d0 selects the system timers. Getting the address that a program timer gave up
    // shows that both managers draw on the same resources.
    before = base(0x1011C);
    before.d1 = 1;
    call(before);
    EXPECT_EQ(regs().a0, 0x21FFEu) << "the freed resource is the lowest free one";
    EXPECT_EQ(taviko->getSysTimerMgr()->countTimers(), 1);
    Register del = base(0x1021C);
    del.a0 = 0x21FFE;
    call(del);
    EXPECT_EQ(taviko->getSysTimerMgr()->countTimers(), 0);
}

// 0x120000 is the first address past device memory, so it tests the exact limit.
TEST_F(Bios, TimerStartOutsideDeviceMemoryIsRefused) {
    for (uint32_t start : {0x120000u, 0xFFFFFFu}) {
        Register before = base(0x11C);
        before.d1 = 0;
        before.a1 = start;
        call(before);
        // base() puts 0x555555 in a0, so the 0 is written by the refusal, unlike the unknown rate,
        // which leaves a0 alone.
        EXPECT_EQ(regs().a0, 0u);
        EXPECT_EQ(regs().d1, 1u);
    }
    EXPECT_EQ(taviko->getTimerMgr()->countTimers(), 0);
}

TEST_F(Bios, BuzzerEndsTheSliceAndKeepsItsTiming) {
    Register init = base(0xB1D);
    init.d1 = 9;
    init.d2 = 8; // tempo: 8 slices per length unit
    call(init);
    Register tone = base(0x21D);
    // The tone number; level and length share the byte in d2, level in the high four bits.
    tone.d1 = 35;
    tone.d2 = 0x90; // level 9, length 0 = 16
    call(tone);
    EXPECT_EQ(regs().d1, 0u);
    EXPECT_LT(taviko->getMainThread()->getCpu().cycles, 0) << "the slice is over";
    ASSERT_EQ(players(), 1);
    auto* player = dynamic_cast<SoundSyncNull*>(taviko->getThreadList()->back().get());
    // 16 length units of 8 slices make 128 slices, at 64 slices a second.
    EXPECT_EQ(player->getAvail(), 128) << "two seconds";
}

TEST_F(Bios, BuzzerBeforeBuzzinitPlaysNothingButEndsTheSlice) {
    call(base(0x21D));
    EXPECT_LT(taviko->getMainThread()->getCpu().cycles, 0);
    auto* player = dynamic_cast<SoundSyncNull*>(taviko->getThreadList()->back().get());
    ASSERT_NE(player, nullptr);
    int budget = 100;
    // A result of 0 means the player has nothing left to play. No tempo was set, so that is so
    // from the first slice.
    EXPECT_EQ(player->execute(&budget), 0);
}

// Notes are byte pairs, a tone and then level and length, up to 0xFF 0xFF or the end of RAM.
// 0x11FFFF leaves room for one byte only, not a pair, and 0x200000 is outside RAM; neither may
// leave a player.
TEST_F(Bios, MelodiesAreBoundedByDeviceMemory) {
    struct Case {
        uint32_t address;
        std::vector<unsigned char> data;
        int slices; // after creation, until the player is gone
    };
    // With tempo 1 a length unit is one block. 0x92 and 0x01 give 2 + 1 = 3 blocks: the first pass
    // makes the third, the second finds nothing left and removes the player, hence 2. Two notes of
    // length 1 are used up at creation, so one pass is enough.
    const Case cases[] = {
        {0x9000, {0xFF, 0xFF}, 0},                     // ends at creation
        {0x9000, {35, 0x92, 36, 0x01, 0xFF, 0xFF}, 2}, // 3 blocks, 2 made at creation
        {0x11FFFC, {35, 0x91, 36, 0x91}, 1},           // no end marker: the end of RAM
        {0x11FFFF, {}, 0},
        {0x200000, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        taviko->closeAllThread();
        startMain(org); // tone settings belong to the thread
        Register init = base(0xB1D);
        init.d2 = 1;
        call(init);
        for (std::size_t i = 0; i < c.data.size(); ++i) {
            ram()[c.address + i] = c.data[i];
        }
        Register before = base(0xE1D);
        before.a0 = c.address;
        call(before);
        // The limit of 100 passes turns a melody that never ends into a failed comparison instead
        // of a hang.
        int lasted = 0;
        // Creation produced two blocks; count the further slices until it is gone.
        while (players() > 0 && lasted < 100) {
            int budget = -1;
            for (auto it = taviko->getThreadList()->begin();
                 it != taviko->getThreadList()->end();) {
                if (dynamic_cast<Sound*>(it->get()) && (*it)->execute(&budget) == 0) {
                    // erase() hands back the next element; stepping the old iterator would be
                    // invalid once its thread is gone.
                    it = taviko->getThreadList()->erase(it);
                } else {
                    ++it;
                }
            }
            ++lasted;
        }
        EXPECT_EQ(lasted, c.slices);
    }
}

TEST_F(Bios, PlayersAreCapped) {
    CapturedLog log(Log::LogLevel::Warning);
    // No slice runs between the calls, so no player finishes and the last three requests meet a
    // full house.
    for (int i = 0; i < BiosIntr::maxSoundPlayers + 3; ++i) {
        Register before = base(0xE1D);
        before.a0 = 0x9000;
        ram()[0x9000] = 1;
        ram()[0x9001] = 0x11;
        call(before);
    }
    EXPECT_EQ(players(), BiosIntr::maxSoundPlayers);
    EXPECT_TRUE(log.contains("Too many sounds"));
}

} // namespace
