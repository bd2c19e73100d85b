#include "cpu/cpu.h"

#include <cassert>

Cpu::Cpu(unsigned long start, unsigned long stack, std::unique_ptr<Interruption> interruption,
         MemoryForCpu* memory)
    : memory(memory), interruption(std::move(interruption)) {
    assert(memory != nullptr && "cpu/cpu");
    registers.pc = static_cast<uint32_t>(start);
    registers.a3 = static_cast<uint32_t>(stack - 4) & 0xFFFFFF;
    memory->write24(registers.a3, start);
}

Cpu::~Cpu() = default;

void Cpu::convRegsToString(char* buffer) const {
    registers.toString(buffer);
}
