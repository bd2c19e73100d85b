/*
 * Gives typed access to a register block that stays in device RAM. Nothing is cached: each
 * accessor goes straight to memory at the block's address plus the register's offset, so a write
 * is visible to the program at once. Services read their arguments and write results through the
 * same image.
 */
#pragma once

#include "memory/memoryinside.h"

#include <cstdint>

// The x86-style register image through which RAVuz takes its arguments and returns its
// results: 20 bytes of device RAM, little-endian. Reads and writes past the end of device RAM
// read 0 and are dropped.
class X86Reg {
public:
    static constexpr unsigned long size = 20;

    X86Reg(MemoryForInside& memory, unsigned long address) : memory(memory), address(address) {}

// Each use makes a read_ and write_ pair for one register; the byte version below does the same
// for half a register.
#define VELMO_X86_WORD(NAME, OFFSET)                                                               \
    uint16_t read_##NAME() const {                                                                 \
        return static_cast<uint16_t>(memory.read16_u(address + OFFSET));                           \
    }                                                                                              \
    void write_##NAME(uint16_t value) {                                                            \
        memory.write16(address + OFFSET, value);                                                   \
    }
#define VELMO_X86_BYTE(NAME, OFFSET)                                                               \
    uint8_t read_##NAME() const {                                                                  \
        return static_cast<uint8_t>(memory.read8_u(address + OFFSET));                             \
    }                                                                                              \
    void write_##NAME(uint8_t value) {                                                             \
        memory.write8(address + OFFSET, value);                                                    \
    }

    // Byte registers overlap the words: AX 0x1234 reads as AL 0x34 and AH 0x12. Writing AX
    // therefore destroys AL, so arguments must be read before results are stored.
    VELMO_X86_WORD(AX, 0)
    VELMO_X86_WORD(BX, 2)
    VELMO_X86_WORD(CX, 4)
    VELMO_X86_WORD(DX, 6)
    VELMO_X86_WORD(SI, 8)
    VELMO_X86_WORD(DI, 10)
    VELMO_X86_WORD(DS, 12)
    VELMO_X86_WORD(ES, 14)
    VELMO_X86_WORD(CS, 16)
    VELMO_X86_WORD(CFLAG, 18)
    VELMO_X86_BYTE(AL, 0)
    VELMO_X86_BYTE(AH, 1)
    VELMO_X86_BYTE(BL, 2)
    VELMO_X86_BYTE(BH, 3)
    VELMO_X86_BYTE(CL, 4)
    VELMO_X86_BYTE(CH, 5)
    VELMO_X86_BYTE(DL, 6)
    VELMO_X86_BYTE(DH, 7)

#undef VELMO_X86_WORD
#undef VELMO_X86_BYTE

    // The device address segment:offset names: the segment gives bits 16-23.
    static unsigned long farAddress(uint16_t segment, uint16_t offset) {
        // Segment 0x0012 and offset 0x3456 give 0x123456. The segment's high byte is masked off,
        // and the offset never carries into the segment.
        return ((static_cast<unsigned long>(segment) << 16) & 0xFFFFFF) | offset;
    }

private:
    // Held by reference, so the memory must outlive this object.
    MemoryForInside& memory;
    unsigned long address;
};
