#include "memory/memoryinside.h"

MemoryForInside::MemoryForInside() : MemoryBase(Memory::main_memory), offset(0) {}

MemoryForInside::MemoryForInside(unsigned long offset)
    : MemoryBase(Memory::main_memory), offset(static_cast<uint32_t>(offset)) {}

MemoryForInside::MemoryForInside(unsigned char* array, unsigned long size)
    : MemoryBase(array, size), offset(0) {}

MemoryForInside::MemoryForInside(const unsigned char* array, unsigned long size)
    : MemoryBase(array, size), offset(0) {}
