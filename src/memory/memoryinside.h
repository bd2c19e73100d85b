#pragma once

#include "memory/memorybase.h"

#include <cstdint>

// The services' accessor: device RAM (or a host array) seen through an offset, with no ports,
// no overlays, no alignment check and no cycle charges.
class MemoryForInside : public MemoryBase {
public:
    // Device RAM at absolute device addresses.
    explicit MemoryForInside(Memory& ram);
    // Device RAM seen from offset: a window onto a parameter block or a register image.
    MemoryForInside(Memory& ram, unsigned long offset);
    // A host array of size bytes, offset 0 (ROM images, glyph buffer).
    MemoryForInside(unsigned char* array, unsigned long size);
    // A read-only host array: writes are dropped.
    MemoryForInside(const unsigned char* array, unsigned long size);

    unsigned long read8_u(unsigned long address) const { return readMemory8(at(address)); }
    unsigned long read16_u(unsigned long address) const { return readMemory16(at(address)); }
    int read8_s(unsigned long address) const {
        return static_cast<int8_t>(readMemory8(at(address)));
    }
    int read16_s(unsigned long address) const {
        return static_cast<int16_t>(readMemory16(at(address)));
    }
    unsigned long read24(unsigned long address) const { return readMemory24(at(address)); }
    unsigned long read32(unsigned long address) const { return readMemory32(at(address)); }

    void write8(unsigned long address, unsigned char value) { writeMemory8(at(address), value); }
    void write16(unsigned long address, unsigned short value) { writeMemory16(at(address), value); }
    void write24(unsigned long address, unsigned long value) { writeMemory24(at(address), value); }
    void write32(unsigned long address, unsigned long value) { writeMemory32(at(address), value); }

    unsigned long getOffset() const { return offset; }

private:
    // Device addresses are 32-bit quantities: offset + address wraps there.
    unsigned long at(unsigned long address) const {
        return static_cast<uint32_t>(offset + address);
    }

    uint32_t offset;
};
