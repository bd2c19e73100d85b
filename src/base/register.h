#pragma once

#include <cstddef>
#include <cstdint>

class Serializer;

// The MN10200 register block. General registers always hold 24-bit values; pc is a plain
// 32-bit sum and is never reduced to 24 bits.
struct Register {
    uint32_t d0 = 0, d1 = 0, d2 = 0, d3 = 0;
    uint32_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    uint32_t pc = 0;
    uint16_t mdr = 0;
    uint16_t psw = 0;

    // Flag bits of psw: the low nibble describes the 16-bit result, the high one the 24-bit.
    static constexpr uint16_t ZF = 0x01, NF = 0x02, CF = 0x04, VF = 0x08;
    static constexpr uint16_t ZX = 0x10, NX = 0x20, CX = 0x40, VX = 0x80;

    // Longest text is 196 characters; callers pass at least this much.
    static constexpr std::size_t textSize = 256;

    // Writes the register dump used by every fault report into buffer (textSize bytes).
    void toString(char* buffer) const;
    // Saves or loads every register; a general register beyond 24 bits is refused.
    void serialize(Serializer& s);
};
