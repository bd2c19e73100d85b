#pragma once

#include "timer/timerresource.h"

#include <array>
#include <memory>

// The machine's 16 timer resources at 0x20000-0x2FFFF, shared by both timer managers.
class TimerResourceMgr {
public:
    static constexpr int count = 16;

    static unsigned long indexToBaseAddress(int i) { return 0x21000 + i * 0x1000ul; }
    static int baseAddressToIndex(unsigned long a) { return static_cast<int>((a - 0x21000) >> 12); }

    // The lowest free slot's resource, or null when all are used.
    std::unique_ptr<TimerResource> allocTimerResource();
    void freeTimerResource(std::unique_ptr<TimerResource> resource);
    // Lowest free slot, or -1.
    int getFreeIndex() const;
    // The resource of slot index when it is free (a state being loaded names it); else null.
    std::unique_ptr<TimerResource> claimTimerResource(int index);

private:
    std::array<int, count> used{};
};
