#pragma once

#include "base/threadable.h"
#include "timer/timerresource.h"

#include <memory>

class Serializer;
class TimerMachine;

// A periodic timer: a down-counter in device RAM that starts a thread at the timer's function
// each time it passes 1.
class Timer {
public:
    Timer(TimerMachine* machine, unsigned long start, int period,
          std::unique_ptr<TimerResource> resource);
    // A thread still running keeps running.
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    std::unique_ptr<TimerResource> releaseResource() { return std::move(resource); }
    unsigned long getTimerAddress() const { return timerAddress; }
    unsigned long getBaseAddress() const { return resource ? resource->getBaseAddress() : 0; }

    // Saves or loads the start function, the period and the thread started last; the timer's
    // memory comes with its resource.
    void serialize(Serializer& s);

    // One tick of the timer's rate.
    void decrement();
    // 1 when a thread of this timer is still alive (nothing created), 0 when one was started.
    int createThread();

private:
    TimerMachine* machine;
    unsigned short period;
    unsigned long startAddress;
    unsigned long stackPointer;
    unsigned long kernelStack;
    std::unique_ptr<TimerResource> resource;
    unsigned long timerAddress;
    ThreadId threadId = 0; // the thread it started last, which may have ended since
};
