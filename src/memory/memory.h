#pragma once

#include <cstddef>
#include <memory>

// Device RAM of one machine: zeroed when the machine is made, never cleared as a whole.
class Memory {
public:
    static constexpr unsigned long size = 0x120000;

    Memory();
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    // Host pointer to device RAM byte address; MemoryBoundaryException at or above size.
    // The caller stays inside the array.
    unsigned char* getMemoryPointer(unsigned long address);
    const unsigned char* getMemoryPointer(unsigned long address) const;

    unsigned char* data() { return main_memory.get(); }
    const unsigned char* data() const { return main_memory.get(); }

private:
    std::unique_ptr<unsigned char[]> main_memory;
};
