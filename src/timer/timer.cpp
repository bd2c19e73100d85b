/*
 * Keeps a timer's running count in a 16-bit word of device memory and starts a thread when a tick
 * finds it at 1. TimerMgr calls decrement, which tries createThread and reloads the period only if
 * a thread was started. The count is not part of serialize.
 */
#include "timer/timer.h"

#include "base/require.h"
#include "base/serializer.h"
#include "memory/memory.h"
#include "memory/tavaddress.h"
#include "timer/timermachine.h"

// Members initialise in declaration order, so both stacks are read from tr before it moves into
// resource, and timerAddress after.
Timer::Timer(TimerMachine* machine, unsigned long start, int period,
             std::unique_ptr<TimerResource> tr)
    : machine(machine), period(static_cast<unsigned short>(period)), startAddress(start),
      stackPointer(tr ? tr->getStackPointer() : 0),
      kernelStack(tr ? tr->getKernelStackPointer() : 0), resource(std::move(tr)),
      timerAddress(resource ? resource->getTimerAddress() : 0) {
    velmoRequire(machine != nullptr, "timer/timer", "taviko");
    velmoRequire(resource != nullptr, "timer/timer", "tr");
    machine->getSystemAddress()->memory->write16(timerAddress, this->period);
}

Timer::~Timer() = default;

void Timer::decrement() {
    MemoryForInside& m = *machine->getSystemAddress()->memory;
    const unsigned long counter = m.read16_u(timerAddress);
    if (counter == 1) {
        // With period 3 the counter goes 3, 2, 1 and the third tick starts the thread. While the
        // last thread lives, the counter stays at 1 and the next tick tries again.
        if (createThread() == 0) {
            m.write16(timerAddress, period);
        }
    } else if (counter != 0) {
        m.write16(timerAddress, static_cast<unsigned short>(counter - 1));
    }
}

int Timer::createThread() {
    if (threadId != 0 && machine->isThreadAlive(threadId)) {
        return 1;
    }
    threadId = machine->startTimerThread(startAddress, stackPointer, kernelStack);
    return 0;
}

void Timer::serialize(Serializer& s) {
    uint32_t start = static_cast<uint32_t>(startAddress);
    s.integer(start);
    s.integer(period);
    s.integer(threadId);
    if (start >= Memory::size) {
        throw StateException("a timer function outside device memory");
    }
    startAddress = start;
}
