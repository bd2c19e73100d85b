#include "memory/memorycpu.h"

#include "main/throwable.h"
#include "option/option.h"

MemoryForCpu::MemoryForCpu(std::unique_ptr<MemoryOverlay> port,
                           std::unique_ptr<MemoryOverlay> internalFont,
                           std::unique_ptr<MemoryOverlay> romMmp)
    : MemoryBase(Memory::main_memory), port(std::move(port)), internalFont(std::move(internalFont)),
      romMmp(std::move(romMmp)), portClaim(this->port.get()), fontClaim(this->internalFont.get()),
      romClaim(this->romMmp.get()), warnOddAccess(option->get_warn_odd_access()) {}

MemoryForCpu::~MemoryForCpu() {
    port.reset();
    internalFont.reset();
    romMmp.reset();
}

void MemoryForCpu::throwOddAccess(unsigned long address) {
    throw OddAccessException(address);
}
