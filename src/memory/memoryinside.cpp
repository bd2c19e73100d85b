/*
 * Picks the byte array and offset that the inline accessors work on; only the second constructor
 * sets an offset other than 0.
 */
#include "memory/memoryinside.h"

MemoryForInside::MemoryForInside(Memory& ram) : MemoryBase(ram.data(), Memory::size), offset(0) {}

MemoryForInside::MemoryForInside(Memory& ram, unsigned long offset)
    : MemoryBase(ram.data(), Memory::size), offset(static_cast<uint32_t>(offset)) {}

MemoryForInside::MemoryForInside(unsigned char* array, unsigned long size)
    : MemoryBase(array, size), offset(0) {}

// The const pointer selects the base constructor with a write size of 0.
MemoryForInside::MemoryForInside(const unsigned char* array, unsigned long size)
    : MemoryBase(array, size), offset(0) {}
