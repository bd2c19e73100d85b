/*
 * A ticket lock: lock draws a number and sleeps until serving reaches it; unlock advances serving.
 */
#include "host/common/eventmutex.h"

void EventMutex::lock() {
    std::unique_lock<std::mutex> guard(m);
    const uint64_t ticket = nextTicket++;
    turn.wait(guard, [&] { return serving == ticket; });
}

void EventMutex::unlock() {
    {
        const std::lock_guard<std::mutex> guard(m);
        ++serving;
    }
    // Wakes all waiters, because notify_one could pick a thread whose ticket is not next.
    turn.notify_all();
}

void EventMutex::yield() {
    unlock();
    lock();
}

int EventMutex::waiting() const {
    const std::lock_guard<std::mutex> guard(m);
    // The holder's ticket is the one being served.
    return nextTicket > serving ? static_cast<int>(nextTicket - serving - 1) : 0;
}
