/*
 * Hands out fixed blocks of device memory by a table of used flags. A resource object is only an
 * address, so its flag stays set until the object comes back through freeTimerResource.
 */
#include "timer/timerresourcemgr.h"

std::unique_ptr<TimerResource> TimerResourceMgr::allocTimerResource() {
    const int i = getFreeIndex();
    if (i < 0) {
        return nullptr;
    }
    used[i] = 1;
    return std::make_unique<TimerResource>(indexToBaseAddress(i));
}

void TimerResourceMgr::freeTimerResource(std::unique_ptr<TimerResource> resource) {
    if (!resource) {
        return;
    }
    const int i = baseAddressToIndex(resource->getBaseAddress());
    if (i >= 0 && i < count) {
        used[i] = 0;
    }
}

int TimerResourceMgr::getFreeIndex() const {
    for (int i = 0; i < count; ++i) {
        if (!used[i]) {
            return i;
        }
    }
    return -1;
}

// Takes a named slot where allocTimerResource takes the lowest, so a loaded timer keeps its old
// address.
std::unique_ptr<TimerResource> TimerResourceMgr::claimTimerResource(int index) {
    if (index < 0 || index >= count || used[index] != 0) {
        return nullptr;
    }
    used[index] = 1;
    return std::make_unique<TimerResource>(indexToBaseAddress(index));
}
