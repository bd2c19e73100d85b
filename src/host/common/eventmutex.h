#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// The lock between the GUI thread and the emulation thread. It is handed out in the order it
// was asked for, so when the emulation thread gives it up for a moment (yield), a request
// that is already waiting is served before the emulation takes it back; a plain mutex would
// let the releasing thread win again at once.
class EventMutex {
public:
    EventMutex() = default;
    EventMutex(const EventMutex&) = delete;
    EventMutex& operator=(const EventMutex&) = delete;

    void lock();
    void unlock();
    // Held: lets every thread that is waiting now have the lock first, then takes it back.
    void yield();
    // Threads waiting for the lock.
    int waiting() const;

private:
    mutable std::mutex m;
    std::condition_variable turn;
    uint64_t nextTicket = 0;
    uint64_t serving = 0;
};
