#include "timer/timer.h"

#include "memory/memory.h"
#include "memory/tavaddress.h"
#include "timer/timermachine.h"
#include "timer/timermgr.h"
#include "timer/timerresourcemgr.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// A machine that only keeps the ids of the threads it was asked to start and which of them
// are still alive: a timer knows its thread by id alone.
class FakeTimerMachine : public TimerMachine {
public:
    struct Started {
        unsigned long start;
        unsigned long stack;
        unsigned long kernelStack;
    };

    TavAddress* getSystemAddress() const override { return &address; }
    TimerResourceMgr* getTimerResourceMgr() const override { return &resources; }
    ThreadId startTimerThread(unsigned long start, unsigned long stack,
                              unsigned long kernelStack) override {
        started.push_back({start, stack, kernelStack});
        alive.insert(++lastId);
        return lastId;
    }
    bool isThreadAlive(ThreadId id) const override { return alive.count(id) != 0; }

    Memory ram;
    mutable TavAddress address{ram};
    mutable TimerResourceMgr resources;
    std::vector<Started> started;
    std::set<ThreadId> alive;
    ThreadId lastId = 0;
};

TEST(TimerThroughItsMachine, StartsAThreadByIdAndWaitsWhileThatThreadLives) {
    FakeTimerMachine machine;
    TimerMgr timers(&machine, 2, 1, 1);
    const unsigned long counter = timers.create64HzTimer(0x8000, 2);
    ASSERT_NE(counter, 0u);
    auto read = [&] { return machine.address.memory->read16_u(counter); };
    EXPECT_EQ(read(), 2u);

    timers.decrement64HzTimer(); // 2 -> 1
    EXPECT_TRUE(machine.started.empty());
    timers.decrement64HzTimer(); // at 1: a thread, and the period again
    ASSERT_EQ(machine.started.size(), 1u);
    EXPECT_EQ(machine.started[0].start, 0x8000u);
    EXPECT_EQ(machine.started[0].stack, counter - 2) << "just below the counter";
    EXPECT_EQ(machine.started[0].kernelStack, counter + 2 - 0x400);
    EXPECT_EQ(read(), 2u);

    timers.decrement64HzTimer();
    timers.decrement64HzTimer(); // at 1 again, but thread 1 still runs: it waits at 1
    timers.decrement64HzTimer();
    EXPECT_EQ(machine.started.size(), 1u);
    EXPECT_EQ(read(), 1u);

    machine.alive.erase(1); // the thread ended: the next tick starts thread 2
    timers.decrement64HzTimer();
    EXPECT_EQ(machine.started.size(), 2u);
    EXPECT_EQ(read(), 2u);
    EXPECT_TRUE(machine.isThreadAlive(2));

    // Deleting the timer leaves its thread running and gives its resource back.
    EXPECT_EQ(timers.deleteTimer(counter), 1);
    EXPECT_TRUE(machine.isThreadAlive(2));
    EXPECT_EQ(timers.create64HzTimer(0x8100, 1), counter) << "the same resource again";
}

} // namespace
