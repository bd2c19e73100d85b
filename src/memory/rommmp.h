#pragma once

#include "memory/memoryoverlay.h"

#include <cstddef>

// The ROM image area: 70 built-in MMP images at the device addresses where the device's ROM
// has them. Read-only; writes fall through to device RAM, which ignores these addresses.
class RomMmp : public MemoryOverlay {
public:
    static constexpr unsigned long startAddress = 0x25CC30;
    static constexpr unsigned long endAddress = 0x265723; // exclusive
    static constexpr size_t size = endAddress - startAddress;

    // Device address A is byte A - startAddress. Made at build time from data/rom.
    static const unsigned char romdata[35571];

    RomMmp();

    static bool isRomMmpArea(unsigned long address) {
        return address >= startAddress && address < endAddress;
    }
    static unsigned long getOffset(unsigned long address) { return address - startAddress; }

    // Little-endian values; bytes past the area read 0.
    bool read8(unsigned long address, unsigned char* out) override;
    bool read16(unsigned long address, unsigned short* out) override;
    bool read24(unsigned long address, unsigned long* out) override;

    // The image bytes at address; MemoryBoundaryException outside the area.
    static const unsigned char* getMemoryPointer(unsigned long address);
    // The bytes from address to the end of the area (0 outside it).
    static size_t getRemaining(unsigned long address) {
        return isRomMmpArea(address) ? endAddress - address : 0;
    }
};
