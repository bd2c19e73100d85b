#pragma once

// Cpu's arithmetic that sets no flag; the flag-setting operations are LazyFlags'.

#include "cpu/cpu.h"

[[gnu::always_inline]] inline uint32_t Cpu::addnf(uint32_t a, uint32_t b) {
    return (a + b) & 0xFFFFFF;
}

[[gnu::always_inline]] inline uint32_t Cpu::ext(uint32_t a) {
    return (0u - ((a >> 15) & 1)) & 0xFFFF;
}
