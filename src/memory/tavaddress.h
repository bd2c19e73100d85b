#pragma once

#include "memory/memoryinside.h"

#include <memory>

// The machine's device-memory map: the absolute accessor handed to every service that works
// at fixed device addresses, over the machine's own device RAM.
class TavAddress {
public:
    explicit TavAddress(Memory& ram);
    virtual ~TavAddress();
    TavAddress(const TavAddress&) = delete;
    TavAddress& operator=(const TavAddress&) = delete;

    Memory& getMemory() const { return ram; }

private:
    Memory& ram;

public:
    const std::unique_ptr<MemoryForInside> memory; // offset 0, owned
};
