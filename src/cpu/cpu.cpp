#include "cpu/cpu.h"

#include <algorithm>
#include <cassert>

Cpu::Cpu(unsigned long start, unsigned long stack, std::unique_ptr<SystemCallHandler> interruption,
         MemoryForCpu* memory, CpuTimer* timer)
    : memory(memory), interruption(std::move(interruption)),
      enableCpuTimer(timer != nullptr && timer->isEnabled()), timer(timer) {
    assert(memory != nullptr && "cpu/cpu");
    // The overlays of the address map lie either low inside device RAM (the ports) or above
    // it (font, ROM images); what lies between is RAM only.
    directLow = 0;
    uint32_t directHigh = static_cast<uint32_t>(Memory::size);
    for (const MemoryOverlay* o :
         {memory->getPort(), memory->getInternalFont(), memory->getRomMmp()}) {
        if (o == nullptr || o->begin >= o->end || o->begin >= Memory::size) {
            continue;
        }
        if (o->end <= Memory::size / 2) {
            directLow = std::max(directLow, static_cast<uint32_t>(o->end));
        } else {
            directHigh = std::min(directHigh, static_cast<uint32_t>(o->begin));
        }
    }
    directSpan = directHigh >= directLow + 2 ? directHigh - directLow - 2 : 0;
    windowSpan = directSpan;
    registers.pc = static_cast<uint32_t>(start);
    registers.a3 = static_cast<uint32_t>(stack - 4) & 0xFFFFFF;
    memory->write24(registers.a3, start);
}

Cpu::~Cpu() = default;

void Cpu::convRegsToString(char* buffer) const {
    registers.toString(buffer);
}
