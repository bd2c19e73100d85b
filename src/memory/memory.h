#pragma once

#include <cstddef>

// Device RAM: one static array behind every accessor. It has no instances.
class Memory {
public:
    Memory() = delete;

    static constexpr unsigned long size = 0x120000;

    // Host pointer to device RAM byte address; MemoryBoundaryException at or above size.
    // The caller stays inside the array.
    static unsigned char* getMemoryPointer(unsigned long address);

    // Zero at process start, never cleared as a whole.
    static unsigned char main_memory[size];
};
