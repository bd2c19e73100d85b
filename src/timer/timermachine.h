#pragma once

#include "base/threadable.h"

class TavAddress;
class TimerResourceMgr;

// What timers need of their machine: device RAM for their counters, the pool of timer
// resources, and threads that are started and then known by their ids only.
class TimerMachine {
public:
    virtual ~TimerMachine() = default;
    virtual TavAddress* getSystemAddress() const = 0;
    virtual TimerResourceMgr* getTimerResourceMgr() const = 0;
    // Adds a running thread at start on the given stacks to the end of the thread list.
    virtual ThreadId startTimerThread(unsigned long start, unsigned long stack,
                                      unsigned long kernelStack) = 0;
    // Whether the thread of that id is still in the thread list.
    virtual bool isThreadAlive(ThreadId id) const = 0;
};
