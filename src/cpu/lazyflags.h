#pragma once

#include "cpu/register.h"

#include <cstdint>

// psw as the interpreter keeps it between instructions. Most flag results are never read: an
// add or subtract is usually followed by another before a branch looks. So an add or subtract
// only records its operands and result, a logical operation or shift only its result, and
// the flag bits are worked out when an instruction reads them (branches, carries in, psw
// moves) or when psw leaves the interpreter. The rules are those of Cpu::add and its kin.
class LazyFlags {
public:
    explicit LazyFlags(uint16_t psw) : word(psw) {}

    // The whole psw.
    uint16_t psw() const { return static_cast<uint16_t>((word & 0xFF00) | high() | low()); }
    // Replaces psw, all 16 bits.
    void set(uint32_t psw) {
        word = psw & 0xFFFF;
        mode = 0;
    }

    // An add (or subtract) of the 24-bit values a and b with carry (borrow) in, r the raw sum
    // (difference): all eight flags come from it.
    template <bool Subtract> void arithmetic(uint32_t a, uint32_t b, uint32_t r) {
        opA = a;
        opB = b;
        result = r;
        zn = r;
        mode = Subtract ? Subtracted : Added;
    }
    // zf and nf of the low 16 bits of r, cf and vf cleared; the 24-bit flags kept.
    void logic(uint32_t r) {
        word &= ~static_cast<uint32_t>(Register::CF | Register::VF);
        zn = r;
        mode = (mode & HighMask) | LowFromResult;
    }
    // As logic, with cf the bit shifted out.
    void shift(uint32_t r, uint32_t carry) {
        word = (word & ~static_cast<uint32_t>(Register::CF | Register::VF)) | carry << 2;
        zn = r;
        mode = (mode & HighMask) | LowFromResult;
    }
    // zf and nf given, vf cleared, cf and the 24-bit flags kept (multiplications).
    void product(bool z, bool n) {
        const uint32_t c = cf();
        word = (word & 0xFFF0) | static_cast<uint32_t>(z) | static_cast<uint32_t>(n) << 1 | c << 2;
        mode = (mode & HighMask) | LowFromWord;
    }

    bool zf() const {
        if ((mode & LowFromWord) != 0 || mode == 0) {
            return (word & Register::ZF) != 0;
        }
        return (zn & 0xFFFF) == 0;
    }
    uint32_t cf() const {
        switch (lowSource()) {
        case Added:
        case Subtracted:
            return ((opA ^ opB ^ result) >> 16) & 1;
        default:
            return (word >> 2) & 1;
        }
    }
    // psw bits 0-3 and 4-7.
    uint32_t low() const {
        switch (lowSource()) {
        case Added:
            return arithmeticLow(result, opA ^ opB ^ result, (opA ^ result) & (opB ^ result));
        case Subtracted:
            return arithmeticLow(result, opA ^ opB ^ result, (opA ^ opB) & (opA ^ result));
        case LowFromResult:
            return static_cast<uint32_t>((zn & 0xFFFF) == 0) | ((zn >> 14) & Register::NF) |
                   (word & (Register::CF | Register::VF));
        default:
            return word & 0x0F;
        }
    }
    uint32_t high() const {
        switch (mode & HighMask) {
        case Added:
            return arithmeticHigh(result, opA ^ opB ^ result, (opA ^ result) & (opB ^ result));
        case Subtracted:
            return arithmeticHigh(result, opA ^ opB ^ result, (opA ^ opB) & (opA ^ result));
        default:
            return word & 0xF0;
        }
    }

    // For an add or subtract: r the raw result, carries = a ^ b ^ r (bit n is the carry or
    // borrow into bit n), overflows with the sign overflow at bits 15 and 23.
    static constexpr uint32_t arithmeticLow(uint32_t r, uint32_t carries, uint32_t overflows) {
        return static_cast<uint32_t>((r & 0xFFFF) == 0) | ((r >> 14) & Register::NF) |
               ((carries >> 14) & Register::CF) | ((overflows >> 12) & Register::VF);
    }
    static constexpr uint32_t arithmeticHigh(uint32_t r, uint32_t carries, uint32_t overflows) {
        return static_cast<uint32_t>((r & 0xFFFFFF) == 0) << 4 | ((r >> 18) & Register::NX) |
               ((carries >> 18) & Register::CX) | ((overflows >> 16) & Register::VX);
    }

private:
    // mode: bits 0-1 say where the 24-bit flags come from (the word, or the recorded add or
    // subtract); bits 2-3 where the 16-bit ones do, when not from the same place.
    static constexpr uint32_t Added = 1, Subtracted = 2, HighMask = 3;
    static constexpr uint32_t LowFromResult = 4, LowFromWord = 8;

    uint32_t lowSource() const { return (mode & ~HighMask) != 0 ? (mode & ~HighMask) : mode; }

    uint32_t word;     // psw; bits the mode takes from elsewhere are stale
    uint32_t mode = 0; // 0: everything is in word
    uint32_t opA = 0, opB = 0, result = 0;
    uint32_t zn = 0; // its low 16 bits give zf and nf unless they come from word
};
