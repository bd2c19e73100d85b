#include "timer/timer.h"

#include "base/require.h"
#include "main/taviko.h"
#include "memory/tavaddress.h"
#include "thread/thread.h"

Timer::Timer(Taviko* taviko, unsigned long start, int period, std::unique_ptr<TimerResource> tr)
    : taviko(taviko), period(static_cast<unsigned short>(period)), startAddress(start),
      stackPointer(tr ? tr->getStackPointer() : 0),
      kernelStack(tr ? tr->getKernelStackPointer() : 0), resource(std::move(tr)),
      timerAddress(resource ? resource->getTimerAddress() : 0) {
    velmoRequire(taviko != nullptr, "timer/timer", "taviko");
    velmoRequire(resource != nullptr, "timer/timer", "tr");
    taviko->getSystemAddress()->memory->write16(timerAddress, this->period);
}

Timer::~Timer() {
    if (thread) {
        thread->clearTimer();
    }
}

void Timer::decrement() {
    MemoryForInside& m = *taviko->getSystemAddress()->memory;
    const unsigned long counter = m.read16_u(timerAddress);
    if (counter == 1) {
        if (createThread() == 0) {
            m.write16(timerAddress, period);
        }
    } else if (counter != 0) {
        m.write16(timerAddress, static_cast<unsigned short>(counter - 1));
    }
}

int Timer::createThread() {
    if (thread) {
        return 1;
    }
    auto t = std::make_unique<Thread>(startAddress, stackPointer, taviko, kernelStack, this);
    *t->getState() = threadstate::running;
    thread = t.get();
    taviko->getThreadList()->push_back(std::move(t));
    return 0;
}

void Timer::threadEnded(const Thread* t) {
    if (thread == t) {
        thread = nullptr;
    }
}
