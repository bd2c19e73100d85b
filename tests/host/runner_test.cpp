/*
 * Drives the Runner's loop with a real machine on a virtual clock, so that waiting costs no real
 * time and slice counts are exact. The callback given to the Runner is asked between slices and
 * steers the loop: Stop ends it, Go carries on, Again has it asked once more before a sleep. The
 * machine can also end the loop by finishing after a destroy request.
 */
#include "host/common/eventmutex.h"
#include "host/common/runner.h"

#include "host/common/virtualframe.h"
#include "isa/assembler.h"
#include "main/taviko.h"
#include "option/option.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

// A bare machine with the program of source at 0x8000 as its main thread.
void start(Taviko& machine, const std::string& source) {
    Assembler as;
    // A failed assertion leaves only this function; the calling test goes on with a machine that
    // has no main thread.
    ASSERT_TRUE(as.assembleText(".org 0x8000\n" + source + "\n"));
    std::memcpy(machine.getMemory().data() + 0x8000, as.image().data(), as.image().size());
    machine.startMainThread(0x8000);
}

TEST(Runner, RunsSlicesWhenTheyAreDueUntilThePollStops) {
    Option options;
    VirtualFrame frame(options);
    Taviko machine;
    // A branch to itself keeps the main thread busy for good, so the run ends only by the callback
    // or a request.
    start(machine, "start: bra start");
    int polls = 0;
    Runner(machine, frame, [&] {
        ++polls;
        return machine.getSliceCount() >= 100 ? Runner::Poll::Stop : Runner::Poll::Go;
    }).run();
    // Exact because the callback sees the count of 100 before another slice can start.
    EXPECT_EQ(machine.getSliceCount(), 100u);
    EXPECT_EQ(frame.getFrameCount(), 100u) << "one slice for each due one";
    EXPECT_GT(polls, 100) << "polled also while the next slice was not due";
    EXPECT_EQ(machine.getCycleCount(), 100u * Taviko::cyclesPerSliceAt100);
}

TEST(Runner, AShutdownRequestEndsTheRunAfterTheGracePeriod) {
    Option options;
    VirtualFrame frame(options);
    Taviko machine;
    start(machine, "start: bra start");
    Runner(machine, frame, [&] {
        // More than one poll can find the count at 10; the test of the state keeps the request
        // from being made again.
        if (machine.getSliceCount() == 10 && *machine.getState() == tavikostate::running) {
            machine.requestDestroy();
        }
        return Runner::Poll::Go;
    }).run();
    EXPECT_TRUE(machine.isFinished());
    // The busy program does not end by itself, so the full grace period is run after slice 10.
    EXPECT_EQ(machine.getSliceCount(), 10u + Taviko::requestGraceTicks);
}

TEST(Runner, AnIdleMachineSleepsWithoutSlicesAndAgainRepollsAtOnce) {
    Option options;
    VirtualFrame frame(options);
    Taviko machine;
    int polls = 0;
    Runner(machine, frame, [&] {
        ++polls;
        if (polls == 3) {
            return Runner::Poll::Again; // a request was served: polled again before sleeping
        }
        if (polls == 6) {
            machine.requestDestroy();
        }
        return Runner::Poll::Go;
    }).run();
    // Polls 1, 2, 4 and 5 each sleep, and the sixth makes the request. No program was started, so
    // the machine finishes without running a grace period.
    EXPECT_TRUE(machine.isFinished());
    EXPECT_EQ(machine.getSliceCount(), 0u);
    // Idle: a 20 ms sleep a poll but for the third, polled again at once; the request was
    // then due at once.
    EXPECT_EQ(frame.getMilliSec(), 4u * 20);
}

TEST(Runner, AWaitingRequestGetsTheEventMutexAtEveryPoll) {
    Option options;
    VirtualFrame frame(options);
    Taviko machine;
    start(machine, "start: bra start");
    EventMutex mutex;
    std::thread gui;
    bool asked = false;
    Runner(
        machine, frame,
        [&] {
            if (!asked) {
                asked = true;
                // Another thread asks for the machine while the loop holds the mutex.
                gui = std::thread([&] {
                    const std::lock_guard<EventMutex> hold(mutex);
                    machine.requestDestroy();
                });
                // Returns to the loop only once the other thread is queued on the mutex. Otherwise
                // it might ask much later, and the bound on the slices would not hold.
                while (mutex.waiting() == 0) {
                    std::this_thread::yield();
                }
            }
            return Runner::Poll::Go;
        },
        &mutex)
        .run();
    // The thread must be joined before it is destroyed, and it uses the mutex and machine until
    // then.
    gui.join();
    EXPECT_TRUE(machine.isFinished());
    // One slice at most may pass before the request gets in. If the loop kept the mutex, the
    // request would not arrive and run() would not return.
    EXPECT_LE(machine.getSliceCount(), 1u + Taviko::requestGraceTicks);
}

} // namespace
