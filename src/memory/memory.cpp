/*
 * Owns the device RAM array and turns device addresses into host pointers, throwing for an address
 * outside it.
 */
#include "memory/memory.h"

#include "base/throwable.h"

// make_unique value-initializes the array, which is what zeroes the RAM.
Memory::Memory() : main_memory(std::make_unique<unsigned char[]>(size)) {}

unsigned char* Memory::getMemoryPointer(unsigned long address) {
    if (address >= size) {
        throw MemoryBoundaryException();
    }
    return main_memory.get() + address;
}

const unsigned char* Memory::getMemoryPointer(unsigned long address) const {
    if (address >= size) {
        throw MemoryBoundaryException();
    }
    return main_memory.get() + address;
}
