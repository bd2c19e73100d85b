#include "memory/memory.h"

#include "main/throwable.h"

unsigned char Memory::main_memory[Memory::size];

unsigned char* Memory::getMemoryPointer(unsigned long address) {
    if (address >= size) {
        throw MemoryBoundaryException();
    }
    return main_memory + address;
}
