#pragma once

// Flag-setting arithmetic of Cpu: the operations of LazyFlags, applied to psw at once.

#include "cpu/cpu.h"
#include "cpu/lazyflags.h"

template <typename Operation>
[[gnu::always_inline]] inline uint32_t Cpu::withFlags(Operation operation) {
    LazyFlags flags(registers.psw);
    const uint32_t r = operation(flags);
    registers.psw = flags.psw();
    return r;
}

[[gnu::always_inline]] inline uint32_t Cpu::add(uint32_t a, uint32_t b) {
    return withFlags([&](LazyFlags& f) { return f.add(a, b, 0); });
}
[[gnu::always_inline]] inline uint32_t Cpu::addc(uint32_t a, uint32_t b) {
    return withFlags([&](LazyFlags& f) { return f.add(a, b, f.cf()); });
}
[[gnu::always_inline]] inline uint32_t Cpu::sub(uint32_t a, uint32_t b) {
    return withFlags([&](LazyFlags& f) { return f.sub(a, b, 0); });
}
[[gnu::always_inline]] inline uint32_t Cpu::subc(uint32_t a, uint32_t b) {
    return withFlags([&](LazyFlags& f) { return f.sub(a, b, f.cf()); });
}
[[gnu::always_inline]] inline uint32_t Cpu::addnf(uint32_t a, uint32_t b) {
    return (a + b) & 0xFFFFFF;
}

[[gnu::always_inline]] inline uint32_t Cpu::_and(uint32_t a, uint32_t b) {
    return withFlags([&](LazyFlags& f) { return f.logic(a & b); });
}
[[gnu::always_inline]] inline uint32_t Cpu::_or(uint32_t a, uint32_t b) {
    return withFlags([&](LazyFlags& f) { return f.logic(a | b); });
}
[[gnu::always_inline]] inline uint32_t Cpu::_xor(uint32_t a, uint32_t b) {
    return withFlags([&](LazyFlags& f) { return f.logic(a ^ b); });
}
[[gnu::always_inline]] inline uint32_t Cpu::_not(uint32_t a) {
    return withFlags([&](LazyFlags& f) { return f.logic(a ^ 0xFFFF); });
}

[[gnu::always_inline]] inline uint32_t Cpu::asr(uint32_t a) {
    return withFlags([&](LazyFlags& f) { return f.asr(a); });
}
[[gnu::always_inline]] inline uint32_t Cpu::lsr(uint32_t a) {
    return withFlags([&](LazyFlags& f) { return f.lsr(a); });
}
[[gnu::always_inline]] inline uint32_t Cpu::ror(uint32_t a) {
    return withFlags([&](LazyFlags& f) { return f.ror(a); });
}
[[gnu::always_inline]] inline uint32_t Cpu::rol(uint32_t a) {
    return withFlags([&](LazyFlags& f) { return f.rol(a); });
}

[[gnu::always_inline]] inline uint32_t Cpu::mul(uint32_t a, uint32_t b) {
    return withFlags([&](LazyFlags& f) { return f.mul(a, b, registers.mdr); });
}
[[gnu::always_inline]] inline uint32_t Cpu::mulu(uint32_t a, uint32_t b) {
    return withFlags([&](LazyFlags& f) { return f.mulu(a, b, registers.mdr); });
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
[[gnu::always_inline]] inline void Cpu::bset(uint32_t mask, unsigned long address) {
    const uint32_t byte = memory->read8_0e(address);
    withFlags([&](LazyFlags& f) { return f.logic(byte & mask); });
    memory->write8(address, byte | mask);
}

[[gnu::always_inline]] inline void Cpu::bclr(uint32_t mask, unsigned long address) {
    const uint32_t byte = memory->read8_0e(address);
    withFlags([&](LazyFlags& f) { return f.logic(byte & mask); });
    memory->write8(address, byte & ~mask);
}
