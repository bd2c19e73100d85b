/*
 * Copies the native code image to its fixed place in device RAM.
 */
#include "memory/exmemory.h"

#include "memory/memory.h"
#include "memory/nativecode.h"

#include <algorithm>
#include <cstring>

void ExMemory::native(Memory& ram) {
    // The smaller size wins, so a longer image is cut at nativeSize.
    std::memcpy(ram.getMemoryPointer(nativeAddress), nativecode,
                std::min(nativecodeSize, nativeSize));
}
