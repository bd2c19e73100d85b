#pragma once

#include "base/register.h"
#include "isa/isa.h"

#include <cstdint>

// psw as the interpreter keeps it between instructions, and the flag-setting operations on it:
// the one place where the flag rules live. Most flag results are never
// read: an add or subtract is usually followed by another before a branch looks. So an add or
// subtract only records its operands and result, a logical operation or shift only its result,
// and the flag bits are worked out when an instruction reads them (branches, carries in, psw
// moves) or when psw leaves the interpreter. For 24-bit operands, bit n of a ^ b ^ result is
// the carry (or borrow) into bit n, so bits 16 and 24 give cf and cx; the sign-overflow word
// gives vf at bit 15 and vx at bit 23.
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

    // Replaces psw bits 0-7.
    void setLow(uint32_t flags) { set((word & 0xFF00) | (flags & 0xFF)); }

    // a + b + cin and a - b - cin on 24 bits: all eight flags come from them.
    uint32_t add(uint32_t a, uint32_t b, uint32_t cin) {
        a &= 0xFFFFFF;
        b &= 0xFFFFFF;
        record<Added>(a, b, a + b + cin);
        return result & 0xFFFFFF;
    }
    uint32_t sub(uint32_t a, uint32_t b, uint32_t cin) {
        a &= 0xFFFFFF;
        b &= 0xFFFFFF;
        record<Subtracted>(a, b, a - b - cin);
        return result & 0xFFFFFF;
    }
    // zf and nf of the low 16 bits of r, cf and vf cleared; the 24-bit flags kept. Returns r.
    uint32_t logic(uint32_t r) { return shift(r, 0); }
    // Shifts act on the low 16 bits and keep bits 16-23; cf is the bit shifted out, ror and
    // rol rotate 17 bits through it.
    uint32_t asr(uint32_t a) { return shift((a & 0xFF8000) | ((a & 0xFFFF) >> 1), a & 1); }
    uint32_t lsr(uint32_t a) { return shift((a & 0xFF0000) | ((a & 0xFFFF) >> 1), a & 1); }
    uint32_t ror(uint32_t a) {
        return shift((a & 0xFF0000) | ((a & 0xFFFF) >> 1) | cf() << 15, a & 1);
    }
    uint32_t rol(uint32_t a) {
        return shift((a & 0xFF0000) | ((a & 0x7FFF) << 1) | cf(), (a >> 15) & 1);
    }
    // Multiplications of the low 16 bits: the high half of the 32-bit product goes to mdr; zf
    // and nf come from the product (mulu: nf from bit 15 or 31), vf is cleared, cf and the
    // 24-bit flags are kept.
    uint32_t mul(uint32_t a, uint32_t b, uint16_t& mdr) {
        const auto p = static_cast<uint32_t>(isa::signedBits(a, 16) * isa::signedBits(b, 16));
        return product(p, (p & 0x8000) != 0, mdr);
    }
    uint32_t mulu(uint32_t a, uint32_t b, uint16_t& mdr) {
        const uint32_t p = (a & 0xFFFF) * (b & 0xFFFF);
        return product(p, (p & 0x80008000) != 0, mdr);
    }

    // Unsigned mdr:a16 / b16, on psw as a whole (division is rare, so its flags are worked
    // out at once): the quotient is returned and the remainder goes to mdr. A divisor of 0
    // (mdr kept) or a quotient beyond 16 bits only sets vf; otherwise zf and nf come from the
    // quotient, vf, zx and nx are cleared, cf, cx and vx kept.
    static uint32_t divu(uint16_t& psw, uint16_t& mdr, uint32_t a, uint32_t b) {
        const uint32_t divisor = b & 0xFFFF;
        if (divisor == 0) [[unlikely]] {
            psw |= Register::VF;
            return 0;
        }
        const uint32_t dividend = static_cast<uint32_t>(mdr) << 16 | (a & 0xFFFF);
        mdr = static_cast<uint16_t>(dividend % divisor);
        const uint32_t q = dividend / divisor;
        if (q > 0xFFFF) [[unlikely]] {
            psw |= Register::VF;
            return q & 0xFFFF;
        }
        constexpr uint16_t cleared =
            Register::ZF | Register::NF | Register::VF | Register::ZX | Register::NX;
        psw = static_cast<uint16_t>((psw & ~cleared) | static_cast<uint32_t>(q == 0) |
                                    ((q >> 14) & Register::NF));
        return q;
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

private:
    // For an add or subtract: r the raw result, carries = a ^ b ^ r, overflows with the sign
    // overflow at bits 15 and 23 (add: both operands have the sign the result lacks; subtract:
    // the operands' signs differ and the result's differs from a's).
    static constexpr uint32_t arithmeticLow(uint32_t r, uint32_t carries, uint32_t overflows) {
        return static_cast<uint32_t>((r & 0xFFFF) == 0) | ((r >> 14) & Register::NF) |
               ((carries >> 14) & Register::CF) | ((overflows >> 12) & Register::VF);
    }
    static constexpr uint32_t arithmeticHigh(uint32_t r, uint32_t carries, uint32_t overflows) {
        return static_cast<uint32_t>((r & 0xFFFFFF) == 0) << 4 | ((r >> 18) & Register::NX) |
               ((carries >> 18) & Register::CX) | ((overflows >> 16) & Register::VX);
    }

    // mode: bits 0-1 say where the 24-bit flags come from (the word, or the recorded add or
    // subtract); bits 2-3 where the 16-bit ones do, when not from the same place.
    static constexpr uint32_t Added = 1, Subtracted = 2, HighMask = 3;
    static constexpr uint32_t LowFromResult = 4, LowFromWord = 8;

    uint32_t lowSource() const { return (mode & ~HighMask) != 0 ? (mode & ~HighMask) : mode; }

    template <uint32_t Kind> void record(uint32_t a, uint32_t b, uint32_t r) {
        opA = a;
        opB = b;
        result = r;
        zn = r;
        mode = Kind;
    }
    uint32_t shift(uint32_t r, uint32_t carry) {
        word = (word & ~static_cast<uint32_t>(Register::CF | Register::VF)) | carry << 2;
        zn = r;
        mode = (mode & HighMask) | LowFromResult;
        return r;
    }
    uint32_t product(uint32_t p, bool negative, uint16_t& mdr) {
        mdr = static_cast<uint16_t>(p >> 16);
        word = (word & 0xFFF0) | static_cast<uint32_t>((p & 0xFFFF) == 0) |
               static_cast<uint32_t>(negative) << 1 | cf() << 2;
        mode = (mode & HighMask) | LowFromWord;
        return p & 0xFFFFFF;
    }

    uint32_t word;     // psw; bits the mode takes from elsewhere are stale
    uint32_t mode = 0; // 0: everything is in word
    uint32_t opA = 0, opB = 0, result = 0;
    uint32_t zn = 0; // its low 16 bits give zf and nf unless they come from word
};
