/*
 * Runs small assembled programs on a simulated machine and checks how its threads share time.
 * Tests load code, start a main thread or create timers, raise ticks and queue keys, then call
 * slice, which runs the thread list on a budget and returns what is left. A tick puts a timer's
 * thread on the list, and its code runs in the next slice. A waiting thread passes the budget on;
 * an ended one leaves the list. The last test compares random programs run with and without
 * stepping.
 */
#include "lcd/testenv.h"
#include "support/machinefixture.h"
#include "timer/timer.h"
#include "timer/timermgr.h"
#include "timer/timerresourcemgr.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

// Pushes a2 and calls the ROM service entry through it with d0 = function.
std::string bios(uint32_t function) {
    // The text has no pop for a2, because the ROM call restores it from the stack; code after the
    // call can still return with rts. d0 and a2 are overwritten, so arguments go into other
    // registers beforehand.
    return " mov " + std::to_string(function) +
           ",d0\n add -4,a3\n mov a2,(0,a3)\n mov 0x80200,a2\n jsr (a2)\n";
}
std::string tavsys(uint32_t number) {
    return " mov " + std::to_string(number) + ",a0\n jsr (a0)\n";
}

// A counter byte at `at` incremented, then the function returns.
std::string countAndReturn(uint32_t at) {
    // movbu clears the upper bits of d0, so the add starts from the byte alone. Returning from a
    // start function ends the thread.
    return " mov " + std::to_string(at) + ",a0\n movbu (a0),d0\n add 1,d0\n movb d0,(a0)\n rts\n";
}

class Threads : public MachineFixture {
protected:
    int listSize() { return static_cast<int>(taviko->getThreadList()->size()); }
    // A program timer created the way a program does it; returns its address.
    uint32_t createTimer(uint32_t rate, uint32_t start, uint32_t period) {
        // The result is the address of the timer's 16-bit counter, which tests read and write
        // directly and hand to deleteTimer; 0 means that no timer was made.
        const unsigned long a = taviko->getTimerMgr()->createTimerCommon(
            static_cast<int>(rate), start, static_cast<unsigned short>(period));
        EXPECT_NE(a, 0u);
        return static_cast<uint32_t>(a);
    }
};

TEST_F(Threads, KeyWaitResumesWithTheKey) {
    // The copy to d1 shows that the program goes on after the call with the key in d0; the endless
    // loop then uses up the budget.
    load(tavsys(0x100) + " mov d0,d1\nl: bra l");
    startMain();
    EXPECT_LT(slice(), sliceBudget) << "it ran up to the call";
    EXPECT_EQ(mainState(), threadstate::waitingKey);
    const uint32_t pc = regs().pc;
    // Blocked: no instruction runs and the whole budget is passed on.
    EXPECT_EQ(slice(), sliceBudget);
    EXPECT_EQ(regs().pc, pc);
    keys().enQueueKey(0x4001); // a release is not a key
    EXPECT_EQ(slice(), sliceBudget);
    EXPECT_EQ(mainState(), threadstate::waitingKey);
    keys().enQueueKey(0x2020);
    EXPECT_LE(slice(), 0);
    EXPECT_EQ(mainState(), threadstate::running);
    EXPECT_EQ(regs().d0, 0x20u);
    EXPECT_EQ(regs().d1, 0x20u);
}

TEST_F(Threads, ButtonWaitResumesWithTheButton) {
    load(bios(0x117) + " mov d1,d3\nl: bra l");
    startMain();
    slice();
    EXPECT_EQ(mainState(), threadstate::waitingButton);
    EXPECT_EQ(slice(), sliceBudget);
    keys().enQueueKey(0x4002); // a release counts for buttons
    slice();
    EXPECT_EQ(mainState(), threadstate::running);
    EXPECT_EQ(regs().d3, 0x02u);
}

TEST_F(Threads, StartFunctionReturnEndsTheThreadAndPassesTheBudgetOn) {
    load("mov 5,d0\n rts");
    startMain();
    const int left = slice();
    EXPECT_GT(left, sliceBudget - 20);
    EXPECT_EQ(mainState(), threadstate::ended);
    EXPECT_EQ(listSize(), 0);
    EXPECT_EQ(taviko->getMainThread(), nullptr);
}

TEST_F(Threads, TimerFiresAtEveryPthTick) {
    load(countAndReturn(0x9000));
    // The tick that finds the counter at 1 fires, so with period 4 ticks 4, 8 and 12 each start a
    // thread.
    const uint32_t counter = createTimer(TimerMgr::hz4, org, 4);
    std::vector<int> fired;
    for (int tick = 1; tick <= 12; ++tick) {
        taviko->interrupt4Hz();
        slice();
        fired.push_back(ram()[0x9000]);
        EXPECT_EQ(listSize(), 0) << "the thread ended in its slice";
    }
    EXPECT_EQ(fired, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3}));
    // Period 1 fires at every tick; a counter of 0 never.
    mem().write16(counter, 1);
    taviko->getTimerMgr()->deleteTimer(counter);
    const uint32_t every = createTimer(TimerMgr::hz64, org, 1);
    for (int tick = 0; tick < 5; ++tick) {
        taviko->interrupt64Hz();
        slice();
    }
    EXPECT_EQ(ram()[0x9000], 8);
    // A zero written into the live counter stops the firing although the timer still exists: the
    // count stays at 3 + 5 = 8.
    mem().write16(every, 0);
    for (int tick = 0; tick < 5; ++tick) {
        taviko->interrupt64Hz();
        slice();
    }
    EXPECT_EQ(ram()[0x9000], 8);
}

TEST_F(Threads, PeriodZeroNeverFires) {
    load(countAndReturn(0x9000));
    createTimer(TimerMgr::hz1, org, 0);
    for (int tick = 0; tick < 70; ++tick) {
        taviko->interrupt1Hz();
        slice();
    }
    EXPECT_EQ(ram()[0x9000], 0);
}

TEST_F(Threads, TimerThreadOutlivesItsPeriod) {
    // The function waits for a key before it returns.
    load(tavsys(0x100) + countAndReturn(0x9000));
    // The first tick takes the counter from 2 to 1, the second starts the thread and reloads 2.
    // While that thread waits, further ticks bring the counter to 1 and hold it there, so no
    // second thread starts and the overdue one comes at the first tick after the end.
    const uint32_t counter = createTimer(TimerMgr::hz64, org, 2);
    taviko->interrupt64Hz();
    taviko->interrupt64Hz(); // fires
    slice();
    EXPECT_EQ(listSize(), 1);
    EXPECT_EQ(ram16(counter), 2u);
    taviko->interrupt64Hz();
    taviko->interrupt64Hz(); // due, but its thread still waits: stays at 1
    EXPECT_EQ(ram16(counter), 1u);
    taviko->interrupt64Hz();
    EXPECT_EQ(ram16(counter), 1u);
    EXPECT_EQ(listSize(), 1);
    keys().enQueueKey(0x2001);
    slice();
    EXPECT_EQ(listSize(), 0);
    EXPECT_EQ(ram()[0x9000], 1);
    taviko->interrupt64Hz(); // the next tick starts the next one
    EXPECT_EQ(listSize(), 1);
    EXPECT_EQ(ram16(counter), 2u);
}

TEST_F(Threads, ThreadDeletesItsOwnTimer) {
    // The timer's address is at 0x9010; the function deletes it, then carries on.
    load(" mov (0x9010),a0\n" + bios(0x21C) + countAndReturn(0x9000));
    const uint32_t counter = createTimer(TimerMgr::hz1, org, 1);
    mem().write24(0x9010, counter);
    taviko->interrupt1Hz();
    ASSERT_EQ(listSize(), 1);
    slice();
    EXPECT_EQ(taviko->getTimerMgr()->countTimers(), 0);
    EXPECT_EQ(ram()[0x9000], 1) << "the thread finished normally";
    EXPECT_EQ(listSize(), 0);
    taviko->interrupt1Hz();
    EXPECT_EQ(listSize(), 0);
}

TEST_F(Threads, TimerDeletedWhileItsThreadWaits) {
    load(tavsys(0x100) + countAndReturn(0x9000));
    const uint32_t counter = createTimer(TimerMgr::hz1, org, 1);
    taviko->interrupt1Hz();
    slice();
    // Deleting the timer leaves its waiting thread on the list. The key still wakes it, and it
    // counts and returns as usual.
    EXPECT_EQ(taviko->getTimerMgr()->deleteTimer(counter), 1);
    EXPECT_EQ(taviko->getTimerMgr()->deleteTimer(counter), 0) << "twice";
    taviko->getTimerMgr()->closeAll();
    keys().enQueueKey(0x2001);
    slice();
    EXPECT_EQ(ram()[0x9000], 1);
    EXPECT_EQ(listSize(), 0);
}

TEST_F(Threads, ExitStyleEndFromATimerThread) {
    // A service that ends the thread (as RAVuz's exit will): state 3 after a served call.
    load(tavsys(0x102) + "l: bra l");
    createTimer(TimerMgr::hz1, org, 1);
    taviko->interrupt1Hz();
    // No main thread was started, so the front entry is the timer's thread. The pointer is
    // borrowed from the list: don't use it after the slice that removes the thread.
    auto* t = dynamic_cast<Thread*>(taviko->getThreadList()->front().get());
    ASSERT_NE(t, nullptr);
    int budget = 30;
    EXPECT_EQ(t->execute(&budget), 1);
    *t->getState() = threadstate::ended;
    // The program loops after its call and has no rts to reach, so the ended state alone takes it
    // off the list.
    EXPECT_EQ(t->isStartFunctionOver(), 2);
    slice();
    EXPECT_EQ(listSize(), 0);
    taviko->interrupt1Hz();
    EXPECT_EQ(listSize(), 1) << "the timer starts a new one";
}

TEST_F(Threads, TwoTimerThreadsShareTheBudgetInListOrder) {
    // Each appends its id to a log at 0x9101 counted at 0x9100.
    auto logId = [](int id) {
        // The new count in d0 is also the offset for the id: the first run writes to 0x9101, the
        // next to 0x9102, so the bytes record the order of the runs.
        return " mov 0x9100,a0\n movbu (0,a0),d0\n add 1,d0\n movb d0,(0,a0)\n add d0,a0\n mov " +
               std::to_string(id) + ",d1\n movb d1,(0,a0)\n rts\n";
    };
    load(logId(1), 0x8000);
    load(logId(2), 0x8100);
    // A main thread that waits for a key: it passes every budget on.
    load(tavsys(0x100) + "l: bra l", 0x8400);
    startMain(0x8400);
    slice();
    createTimer(TimerMgr::hz1, 0x8000, 1);
    createTimer(TimerMgr::hz1, 0x8100, 1);
    taviko->interrupt1Hz();
    ASSERT_EQ(listSize(), 3);
    // Enough for the first only: the second runs on what is left, then gets nothing.
    const int first = sliceBudget - slice();
    EXPECT_EQ(ram()[0x9100], 2);
    EXPECT_EQ(ram()[0x9101], 1);
    EXPECT_EQ(ram()[0x9102], 2);
    taviko->interrupt1Hz();
    const int half = first / 2;
    EXPECT_LE(slice(half + 1), 0);
    EXPECT_EQ(listSize(), 2) << "the first ended, the second ran out of budget";
    EXPECT_EQ(ram()[0x9103], 1);
    slice();
    EXPECT_EQ(ram()[0x9104], 2);
}

TEST_F(Threads, StopEndsTheSliceForTheRestOfTheList) {
    // Main: a tone (stops the thread), then a key wait.
    load(bios(0x21D) + tavsys(0x100) + "l: bra l", 0x8000);
    load(countAndReturn(0x9000), 0x8200);
    startMain(0x8000);
    createTimer(TimerMgr::hz1, 0x8200, 1);
    taviko->interrupt1Hz();
    ASSERT_EQ(listSize(), 2);
    // The stop leaves a negative budget, so the timer thread is passed over; a key wait would have
    // handed the rest on.
    EXPECT_LT(slice(), 0);
    EXPECT_EQ(ram()[0x9000], 0) << "the timer thread got nothing";
    EXPECT_EQ(listSize(), 2) << "main and the timer thread: a tone of tempo 0 is over at once";
    slice(); // main now waits for a key; the timer thread runs
    EXPECT_EQ(ram()[0x9000], 1);
}

TEST_F(Threads, TimerResourceAddresses) {
    // Bases lie 0x1000 apart from 0x21000, so index 15 gives 0x21000 + 0xF000 = 0x30000. The other
    // addresses count down from the base: counter at -2, stack at -4, kernel stack at -0x400.
    struct Case {
        int index;
        uint32_t base, counter, stack, kernel;
    };
    for (const Case& c :
         {Case{0, 0x21000, 0x20FFE, 0x20FFC, 0x20C00}, Case{1, 0x22000, 0x21FFE, 0x21FFC, 0x21C00},
          Case{15, 0x30000, 0x2FFFE, 0x2FFFC, 0x2FC00}}) {
        TimerResource r(TimerResourceMgr::indexToBaseAddress(c.index));
        EXPECT_EQ(r.getBaseAddress(), c.base);
        EXPECT_EQ(r.getTimerAddress(), c.counter);
        EXPECT_EQ(r.getStackPointer(), c.stack);
        EXPECT_EQ(r.getKernelStackPointer(), c.kernel);
        EXPECT_EQ(TimerResourceMgr::baseAddressToIndex(c.base), c.index);
    }
    TimerResourceMgr mgr;
    std::vector<std::unique_ptr<TimerResource>> all;
    for (int i = 0; i < 16; ++i) {
        all.push_back(mgr.allocTimerResource());
    }
    EXPECT_EQ(mgr.allocTimerResource(), nullptr);
    EXPECT_EQ(mgr.getFreeIndex(), -1);
    mgr.freeTimerResource(std::move(all[5]));
    EXPECT_EQ(mgr.getFreeIndex(), 5);
}

TEST_F(Threads, ManagersFillUpAndCloseAll) {
    TimerMgr* sys = taviko->getSysTimerMgr();
    TimerMgr* program = taviko->getTimerMgr();
    int made = 0;
    for (int rate = 0; rate < 3; ++rate) {
        // Both managers draw on one pool of 16, yet each also stops at a limit of its own for a
        // rate: the system manager ends with 12, which leaves 4 for the program's.
        while (sys->createTimerCommon(rate, org, 3) != 0) {
            ++made;
        }
        while (program->createTimerCommon(rate, org, 3) != 0) {
            ++made;
        }
    }
    EXPECT_EQ(made, 16);
    EXPECT_EQ(taviko->getTimerResourceMgr()->getFreeIndex(), -1);
    program->closeAll();
    EXPECT_EQ(program->countTimers(), 0);
    EXPECT_EQ(sys->countTimers(), 12);
    EXPECT_EQ(taviko->getTimerResourceMgr()->getFreeIndex(), 4) << "rates were filled in turn";
}

// Random programs that call services: a slice through run() ends where stepping ends it.
class SliceAgainstStepping : public Threads {
protected:
    // Builds a program that reaches its final rts unless a service holds or ends it: branches go
    // forward and loops have a bounded count.
    std::string randomProgram(std::mt19937& random, int length) {
        // Below, D becomes a random data register, I8 a signed byte and I24 a 24-bit number; the
        // words in capitals become whole sequences. SERVICE is listed twice among 16 shapes, so
        // about one step in eight is a call.
        static const char* const shapes[] = {
            "add D,D", "add I8,D", "sub D,D", "cmp D,D", "and D,D",   "or D,D",
            "xor D,D", "mul D,D",  "asr D",   "ror D",   "mov I24,D", "nop",
            "BRANCH",  "SERVICE",  "SERVICE", "LOOP",
        };
        static const uint32_t tavsysCalls[] = {0x100, 0x101, 0x102, 0x10B, 0x13A, 0x125, 0x108};
        static const uint32_t biosCalls[] = {0x117, 0x217, 0x11A, 0x31A, 0xB18, 0x21D, 0x51D, 0x19};
        auto pick = [&](auto& list) { return list[random() % std::size(list)]; };
        std::ostringstream text;
        for (const char* r : {"d0", "d1", "d2", "d3"}) {
            text << " mov " << (random() & 0xFFFFFF) << "," << r << "\n";
        }
        for (int k = 0; k < length; ++k) {
            const std::string shape = pick(shapes);
            if (shape == "BRANCH") {
                text << " bne s" << k << "\n add 1,d" << random() % 4 << "\ns" << k << ":\n";
            } else if (shape == "SERVICE") {
                text << (random() % 2 ? tavsys(pick(tavsysCalls)) : bios(pick(biosCalls)));
            } else if (shape == "LOOP") {
                // bge goes back while d3 is not negative, so a start value n makes n + 1 passes: 0
                // gives one, 39 gives 40.
                text << " mov " << random() % 40 << ",d3\nl" << k << ": add -1,d3\n bge l" << k
                     << "\n";
            } else {
                std::string out;
                for (std::size_t i = 0; i < shape.size(); ++i) {
                    if (shape.compare(i, 3, "I24") == 0) {
                        out += std::to_string(random() & 0xFFFFFF);
                        i += 2;
                    } else if (shape.compare(i, 2, "I8") == 0) {
                        out += std::to_string(static_cast<int>(random() % 256) - 128);
                        i += 1;
                    } else if (shape[i] == 'D') {
                        out += "d" + std::to_string(random() % 4);
                    } else {
                        out += shape[i];
                    }
                }
                text << " " << out << "\n";
            }
        }
        text << " rts\n"; // the start function's return
        return text.str();
    }

    struct Outcome {
        std::vector<std::string> perSlice; // registers, state, budget left, list size
        std::vector<unsigned char> memory;
    };
    // Each run begins on a reset machine, so two runs with the same source, budget and seed differ
    // in stepping alone. setStepping acts on the thread that startMain creates and has to follow
    // it. The loop ends early when the main thread is gone.
    Outcome runSlices(const std::string& source, bool stepping, int budget, uint32_t keySeed) {
        reset();
        load(source);
        startMain();
        taviko->getMainThread()->setStepping(stepping);
        std::mt19937 keysRandom(keySeed);
        Outcome o;
        for (int s = 0; s < 40 && taviko->getMainThread(); ++s) {
            // About one slice in three gets a key, a press or a release with one of the low eight
            // bits set. The draws depend on keySeed, not on the program's generator.
            if (keysRandom() % 3 == 0) {
                keys().enQueueKey(static_cast<unsigned short>((keysRandom() % 2 ? 0x2000 : 0x4000) |
                                                              (1u << keysRandom() % 8)));
            }
            const int left = slice(budget);
            std::ostringstream line;
            line << "slice " << s << " left " << left << " state " << mainState() << " list "
                 << listSize();
            if (Thread* t = taviko->getMainThread()) {
                line << " " << registerText(t->getCpu().registers);
            }
            o.perSlice.push_back(line.str());
        }
        // The end addresses are exclusive: 0x6000 to 0x9FFF and 0x11FF00 to 0x11FFFF, 16640 bytes
        // in all.
        o.memory.assign(ram() + 0x6000, ram() + 0xA000);
        o.memory.insert(o.memory.end(), ram() + 0x11FF00, ram() + 0x120000);
        return o;
    }
};

TEST_F(SliceAgainstStepping, RandomProgramsCallingServices) {
    CapturedLog quiet(Log::LogLevel::Error);
    std::mt19937 random(20261215);
    for (int program = 0; program < 40; ++program) {
        const std::string source = randomProgram(random, 60);
        // Different budgets can cut the same program at different instructions, such as inside a
        // loop or right after a service call.
        for (const int budget : {0, 97, 1500, 14375}) {
            SCOPED_TRACE(testing::Message()
                         << "program " << program << ", budget " << budget << ":\n"
                         << source);
            const Outcome fast = runSlices(source, false, budget, 77u + program);
            const Outcome stepped = runSlices(source, true, budget, 77u + program);
            EXPECT_EQ(fast.perSlice, stepped.perSlice);
            // Compared as a bool, so a mismatch does not print the memory contents.
            EXPECT_TRUE(fast.memory == stepped.memory);
            if (HasFailure()) {
                return;
            }
        }
    }
}

} // namespace
