#pragma once

#include "cpu/register.h"
#include "memory/memorycpu.h"
#include "tavsys/interruption.h"

#include <cstdint>
#include <memory>

// One MN10200 interpreter, owned by one emulated thread.
class Cpu {
public:
    // Zeroed registers, pc = start, a3 = stack - 4, and start stored there as the return
    // address of the first function (with the odd-address check of the CPU view).
    Cpu(unsigned long start, unsigned long stack, std::unique_ptr<Interruption> interruption,
        MemoryForCpu* memory);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // The register text of the fault reports (Register::textSize bytes).
    void convRegsToString(char* buffer) const;

    // Wait charge of one data access of size bytes at address.
    void decrementCycleForMemoryAccess(unsigned long address, int size) {
        cycles -= MemoryForCpu::waitCycles(address, size);
    }

    // Flag-setting arithmetic (mnexpr.h). Operands are 24-bit values; only psw bits 0-7
    // change.
    uint32_t add(uint32_t a, uint32_t b);
    uint32_t addc(uint32_t a, uint32_t b);
    uint32_t sub(uint32_t a, uint32_t b);
    uint32_t subc(uint32_t a, uint32_t b);
    uint32_t addnf(uint32_t a, uint32_t b);
    uint32_t _and(uint32_t a, uint32_t b);
    uint32_t _or(uint32_t a, uint32_t b);
    uint32_t _xor(uint32_t a, uint32_t b);
    uint32_t _not(uint32_t a);
    uint32_t asr(uint32_t a);
    uint32_t lsr(uint32_t a);
    uint32_t ror(uint32_t a);
    uint32_t rol(uint32_t a);
    uint32_t mul(uint32_t a, uint32_t b);
    uint32_t mulu(uint32_t a, uint32_t b);
    uint32_t divu(uint32_t a, uint32_t b);
    uint32_t ext(uint32_t a);
    void bset(uint32_t mask, unsigned long address);
    void bclr(uint32_t mask, unsigned long address);

    MemoryForCpu* memory; // shared, not owned
    int32_t cycles = 0;   // budget left; set by the caller before running
    std::unique_ptr<Interruption> interruption;
    Register registers;

private:
    uint32_t carryIn() const { return (registers.psw >> 2) & 1; }
    uint32_t addWithFlags(uint32_t a, uint32_t b, uint32_t cin);
    uint32_t subWithFlags(uint32_t a, uint32_t b, uint32_t cin);
    void setArithmeticFlags(uint32_t result, uint32_t carries, uint32_t overflows);
    uint32_t setLogicFlags(uint32_t result);
    uint32_t setShiftFlags(uint32_t result, uint32_t carry);
    void setByteTestFlags(uint32_t byte, uint32_t mask);
};

#include "cpu/mnexpr.h"
