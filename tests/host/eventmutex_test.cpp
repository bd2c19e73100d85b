#include "host/common/eventmutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Spins (yielding) until cond holds; the test's own threads make it true.
template <typename F> void waitFor(F cond) {
    while (!cond()) {
        std::this_thread::yield();
    }
}

// The emulation thread's poll: every request that waits when the lock is yielded is served
// before the emulation goes on, however often the emulation yields.
TEST(EventMutex, EachYieldLetsTheWaitingRequestsGoFirst) {
    EventMutex mutex;
    mutex.lock(); // the emulation thread holds it while it runs
    for (int round = 0; round < 50; ++round) {
        std::vector<int> order;
        std::vector<std::thread> gui;
        for (int i = 0; i < 2; ++i) {
            gui.emplace_back([&, i] {
                const std::lock_guard<EventMutex> hold(mutex);
                order.push_back(i);
            });
            waitFor([&] { return mutex.waiting() == i + 1; }); // asked in this order
        }
        mutex.yield();
        order.push_back(99); // the emulation again
        EXPECT_EQ(order, (std::vector<int>{0, 1, 99})) << "round " << round;
        for (std::thread& t : gui) {
            t.join();
        }
    }
    mutex.unlock();
}

TEST(EventMutex, AYieldWithNobodyWaitingKeepsTheLock) {
    EventMutex mutex;
    EXPECT_EQ(mutex.waiting(), 0);
    mutex.lock();
    mutex.yield();
    EXPECT_EQ(mutex.waiting(), 0);
    std::atomic<bool> got{false};
    std::thread other([&] {
        const std::lock_guard<EventMutex> hold(mutex);
        got = true;
    });
    waitFor([&] { return mutex.waiting() == 1; });
    EXPECT_FALSE(got); // still ours
    mutex.unlock();
    other.join();
    EXPECT_TRUE(got);
}

} // namespace
