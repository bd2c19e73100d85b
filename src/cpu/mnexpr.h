#pragma once

// Flag-setting arithmetic of Cpu: the rules of every flag, applied to psw at once. The
// interpreter's handlers follow the same rules through LazyFlags, which shares the add and
// subtract rules below. For 24-bit operands, bit n of a ^ b ^ result is the carry (or borrow)
// into bit n, so bits 16 and 24 give cf and cx; the sign-overflow word gives vf at bit 15 and
// vx at bit 23.

#include "cpu/cpu.h"
#include "cpu/lazyflags.h"

[[gnu::always_inline]] inline void Cpu::setArithmeticFlags(uint32_t r, uint32_t carries,
                                                           uint32_t overflows) {
    const uint32_t flags = LazyFlags::arithmeticLow(r, carries, overflows) |
                           LazyFlags::arithmeticHigh(r, carries, overflows);
    registers.psw = static_cast<uint16_t>((registers.psw & 0xFF00) | flags);
}

[[gnu::always_inline]] inline uint32_t Cpu::addWithFlags(uint32_t a, uint32_t b, uint32_t cin) {
    a &= 0xFFFFFF;
    b &= 0xFFFFFF;
    const uint32_t s = a + b + cin;
    // Overflow: both operands have the sign the result lacks.
    setArithmeticFlags(s, a ^ b ^ s, (a ^ s) & (b ^ s));
    return s & 0xFFFFFF;
}

[[gnu::always_inline]] inline uint32_t Cpu::subWithFlags(uint32_t a, uint32_t b, uint32_t cin) {
    a &= 0xFFFFFF;
    b &= 0xFFFFFF;
    const uint32_t r = a - b - cin;
    // Overflow: the operands' signs differ and the result's sign differs from a's.
    setArithmeticFlags(r, a ^ b ^ r, (a ^ b) & (a ^ r));
    return r & 0xFFFFFF;
}

[[gnu::always_inline]] inline uint32_t Cpu::add(uint32_t a, uint32_t b) {
    return addWithFlags(a, b, 0);
}
[[gnu::always_inline]] inline uint32_t Cpu::addc(uint32_t a, uint32_t b) {
    return addWithFlags(a, b, carryIn());
}
[[gnu::always_inline]] inline uint32_t Cpu::sub(uint32_t a, uint32_t b) {
    return subWithFlags(a, b, 0);
}
[[gnu::always_inline]] inline uint32_t Cpu::subc(uint32_t a, uint32_t b) {
    return subWithFlags(a, b, carryIn());
}
[[gnu::always_inline]] inline uint32_t Cpu::addnf(uint32_t a, uint32_t b) {
    return (a + b) & 0xFFFFFF;
}

// zf and nf of the low 16 bits; cf and vf cleared; the 24-bit flags kept.
[[gnu::always_inline]] inline uint32_t Cpu::setLogicFlags(uint32_t r) {
    registers.psw =
        static_cast<uint16_t>((registers.psw & 0xFFF0) | static_cast<uint32_t>((r & 0xFFFF) == 0) |
                              ((r >> 14) & Register::NF));
    return r;
}

[[gnu::always_inline]] inline uint32_t Cpu::_and(uint32_t a, uint32_t b) {
    return setLogicFlags(a & b);
}
[[gnu::always_inline]] inline uint32_t Cpu::_or(uint32_t a, uint32_t b) {
    return setLogicFlags(a | b);
}
[[gnu::always_inline]] inline uint32_t Cpu::_xor(uint32_t a, uint32_t b) {
    return setLogicFlags(a ^ b);
}
[[gnu::always_inline]] inline uint32_t Cpu::_not(uint32_t a) {
    return setLogicFlags(a ^ 0xFFFF);
}

// Shifts act on the low 16 bits and keep bits 16-23 and the 24-bit flags.
[[gnu::always_inline]] inline uint32_t Cpu::setShiftFlags(uint32_t r, uint32_t carry) {
    setLogicFlags(r);
    registers.psw = static_cast<uint16_t>(registers.psw | carry << 2);
    return r;
}

[[gnu::always_inline]] inline uint32_t Cpu::asr(uint32_t a) {
    return setShiftFlags((a & 0xFF8000) | ((a & 0xFFFF) >> 1), a & 1);
}
[[gnu::always_inline]] inline uint32_t Cpu::lsr(uint32_t a) {
    return setShiftFlags((a & 0xFF0000) | ((a & 0xFFFF) >> 1), a & 1);
}
// ror and rol rotate 17 bits through cf.
[[gnu::always_inline]] inline uint32_t Cpu::ror(uint32_t a) {
    return setShiftFlags((a & 0xFF0000) | ((a & 0xFFFF) >> 1) | carryIn() << 15, a & 1);
}
[[gnu::always_inline]] inline uint32_t Cpu::rol(uint32_t a) {
    return setShiftFlags((a & 0xFF0000) | ((a & 0x7FFF) << 1) | carryIn(), (a >> 15) & 1);
}

// Multiplications clear zf, nf and vf, then set zf and nf from the 32-bit product; cf and the
// 24-bit flags are kept.
[[gnu::always_inline]] inline uint32_t Cpu::mul(uint32_t a, uint32_t b) {
    const auto p = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(a)) *
                                         static_cast<int16_t>(b));
    registers.mdr = static_cast<uint16_t>(p >> 16);
    registers.psw =
        static_cast<uint16_t>((registers.psw & 0xFFF4) | static_cast<uint32_t>((p & 0xFFFF) == 0) |
                              ((p >> 14) & Register::NF));
    return p & 0xFFFFFF;
}

[[gnu::always_inline]] inline uint32_t Cpu::mulu(uint32_t a, uint32_t b) {
    const uint32_t p = (a & 0xFFFF) * (b & 0xFFFF);
    registers.mdr = static_cast<uint16_t>(p >> 16);
    registers.psw =
        static_cast<uint16_t>((registers.psw & 0xFFF4) | static_cast<uint32_t>((p & 0xFFFF) == 0) |
                              (((p >> 14) | (p >> 30)) & Register::NF));
    return p & 0xFFFFFF;
}

[[gnu::always_inline]] inline uint32_t Cpu::divu(uint32_t a, uint32_t b) {
    const uint32_t divisor = b & 0xFFFF;
    if (divisor == 0) [[unlikely]] {
        registers.psw |= Register::VF;
        return 0;
    }
    const uint32_t dividend = static_cast<uint32_t>(registers.mdr) << 16 | (a & 0xFFFF);
    registers.mdr = static_cast<uint16_t>(dividend % divisor);
    const uint32_t q = dividend / divisor;
    if (q > 0xFFFF) [[unlikely]] {
        registers.psw |= Register::VF;
        return q & 0xFFFF;
    }
    constexpr uint16_t cleared =
        Register::ZF | Register::NF | Register::VF | Register::ZX | Register::NX;
    registers.psw = static_cast<uint16_t>(
        (registers.psw & ~cleared) | static_cast<uint32_t>(q == 0) | ((q >> 14) & Register::NF));
    return q;
}

[[gnu::always_inline]] inline uint32_t Cpu::ext(uint32_t a) {
    return (0u - ((a >> 15) & 1)) & 0xFFFF;
}

// zf tells whether the tested bits were all clear; the byte is written back even unchanged.
[[gnu::always_inline]] inline void Cpu::setByteTestFlags(uint32_t byte, uint32_t mask) {
    registers.psw =
        static_cast<uint16_t>((registers.psw & 0xFFF0) | static_cast<uint32_t>((byte & mask) == 0));
}

[[gnu::always_inline]] inline void Cpu::bset(uint32_t mask, unsigned long address) {
    const uint32_t byte = memory->read8_0e(address);
    setByteTestFlags(byte, mask);
    memory->write8(address, byte | mask);
}

[[gnu::always_inline]] inline void Cpu::bclr(uint32_t mask, unsigned long address) {
    const uint32_t byte = memory->read8_0e(address);
    setByteTestFlags(byte, mask);
    memory->write8(address, byte & ~mask);
}
