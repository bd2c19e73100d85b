#pragma once

#include "memory/memoryinside.h"

#include <memory>

// The machine's device-memory map: the absolute accessor handed to every service that works
// at fixed device addresses.
class TavAddress {
public:
    TavAddress();
    virtual ~TavAddress();
    TavAddress(const TavAddress&) = delete;
    TavAddress& operator=(const TavAddress&) = delete;

    const std::unique_ptr<MemoryForInside> memory; // offset 0, owned
};
