/*
 * Holds timers in fixed slots, one list per rate, where a null slot is a free one. A timer needs
 * both a slot here and a resource from the machine's pool, which other managers draw on too. Each
 * removal goes through destroy, so that the resource returns to the pool.
 */
#include "timer/timermgr.h"

#include "base/require.h"
#include "base/serializer.h"
#include "memory/memory.h"
#include "timer/timer.h"
#include "timer/timermachine.h"
#include "timer/timerresourcemgr.h"

TimerMgr::TimerMgr(TimerMachine* machine, int n1Hz, int n4Hz, int n64Hz) : machine(machine) {
    velmoRequire(machine != nullptr, "timer/timermgr", "taviko");
    timers[hz1].resize(n1Hz);
    timers[hz4].resize(n4Hz);
    timers[hz64].resize(n64Hz);
}

TimerMgr::~TimerMgr() {
    closeAll();
}

// The slot is found before the resource is taken, so a full rate costs the pool nothing. A period
// of 0 is accepted: the counter then starts at 0, which ticks leave alone.
unsigned long TimerMgr::createTimerCommon(int rate, unsigned long start, unsigned short period) {
    if (rate < hz1 || rate > hz64 || start >= Memory::size) {
        return 0; // a thread there would run through empty memory for ever
    }
    for (auto& slot : timers[rate]) {
        if (!slot) {
            auto resource = machine->getTimerResourceMgr()->allocTimerResource();
            if (!resource) {
                return 0;
            }
            slot = std::make_unique<Timer>(machine, start, period, std::move(resource));
            return slot->getTimerAddress();
        }
    }
    return 0;
}

void TimerMgr::destroy(std::unique_ptr<Timer>& timer) {
    // The resource must leave the timer before the reset: destroying a Timer does not clear the
    // pool's used flag.
    machine->getTimerResourceMgr()->freeTimerResource(timer->releaseResource());
    timer.reset();
}

int TimerMgr::deleteTimer(unsigned long timerAddress) {
    for (auto& rate : timers) {
        for (auto& slot : rate) {
            if (slot && slot->getTimerAddress() == timerAddress) {
                destroy(slot);
                return 1;
            }
        }
    }
    return 0;
}

void TimerMgr::decrement(int rate) {
    // By index: a timer thread cannot run (and delete timers) during a tick.
    for (auto& slot : timers[rate]) {
        if (slot) {
            slot->decrement();
        }
    }
}

void TimerMgr::closeAll() {
    for (auto& rate : timers) {
        for (auto& slot : rate) {
            if (slot) {
                destroy(slot);
            }
        }
    }
}

int TimerMgr::countTimers() const {
    int n = 0;
    for (const auto& rate : timers) {
        for (const auto& slot : rate) {
            n += slot ? 1 : 0;
        }
    }
    return n;
}

void TimerMgr::serialize(Serializer& s) {
    // Gives this manager's resources back first, so that the loaded timers can claim the same
    // ones.
    if (s.isLoading()) {
        closeAll();
    }
    for (auto& rate : timers) {
        for (auto& slot : rate) {
            // When loading, every slot is empty by now and the flag read from the state replaces
            // this value.
            bool present = slot != nullptr;
            s.integer(present);
            if (!present) {
                continue;
            }
            auto base = static_cast<uint32_t>(slot ? slot->getBaseAddress() : 0);
            s.integer(base);
            if (s.isLoading()) {
                // Bases below the first would wrap in the unsigned subtraction, so they become -1.
                // The way back must give the same base: 0x23000 is index 2, but 0x23800 also
                // shifts down to 2 and is refused.
                const int index = base >= TimerResourceMgr::indexToBaseAddress(0)
                                      ? TimerResourceMgr::baseAddressToIndex(base)
                                      : -1;
                auto resource = index >= 0 && TimerResourceMgr::indexToBaseAddress(index) == base
                                    ? machine->getTimerResourceMgr()->claimTimerResource(index)
                                    : nullptr;
                if (!resource) {
                    throw StateException("a timer on a resource that is taken or none");
                }
                // Start and period are filled in by slot->serialize below. The constructor writes
                // the 0 period to the counter, so a saved count survives only if device memory is
                // loaded after this.
                slot = std::make_unique<Timer>(machine, 0, 0, std::move(resource));
            }
            slot->serialize(s);
        }
    }
}
