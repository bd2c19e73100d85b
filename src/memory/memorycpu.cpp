/*
 * Builds the CPU's view of memory and holds its slow read path. The inline reads come here only
 * when an address lies in an overlay's claim or the watched range; the watch is told first, then
 * port, font and ROM are asked in that order, and device RAM answers if all decline.
 */
#include "memory/memorycpu.h"

#include "base/throwable.h"

// The claims read the members through this->, because the parameters of the same names are already
// moved from and null.
MemoryForCpu::MemoryForCpu(Memory& ram, std::unique_ptr<MemoryOverlay> port,
                           std::unique_ptr<MemoryOverlay> internalFont,
                           std::unique_ptr<MemoryOverlay> romMmp, bool warnOddAccess)
    : MemoryBase(ram.data(), Memory::size), port(std::move(port)),
      internalFont(std::move(internalFont)), romMmp(std::move(romMmp)), portClaim(this->port.get()),
      fontClaim(this->internalFont.get()), romClaim(this->romMmp.get()),
      warnOddAccess(warnOddAccess) {}

// Explicit resets fix the order; implicit destruction would run in reverse, ROM first.
MemoryForCpu::~MemoryForCpu() {
    port.reset();
    internalFont.reset();
    romMmp.reset();
}

void MemoryForCpu::throwOddAccess(unsigned long address) {
    throw OddAccessException(address);
}

unsigned long MemoryForCpu::overlay8(unsigned long address) {
    noteWatched(address, 1, false);
    unsigned char value;
    // value is read only after an overlay returned true, so it needs no initial value. An address
    // that is merely watched matches no claim and ends at device RAM.
    if ((portClaim.contains(address) && portClaim.overlay->read8(address, &value)) ||
        (fontClaim.contains(address) && fontClaim.overlay->read8(address, &value)) ||
        (romClaim.contains(address) && romClaim.overlay->read8(address, &value))) {
        return value;
    }
    return ram<1>(address);
}

unsigned long MemoryForCpu::overlay16(unsigned long address) {
    noteWatched(address, 2, false);
    unsigned short value;
    if ((portClaim.contains(address) && portClaim.overlay->read16(address, &value)) ||
        (fontClaim.contains(address) && fontClaim.overlay->read16(address, &value)) ||
        (romClaim.contains(address) && romClaim.overlay->read16(address, &value))) {
        return value;
    }
    return ram<2>(address);
}

unsigned long MemoryForCpu::overlay24(unsigned long address) {
    noteWatched(address, 3, false);
    unsigned long value;
    if ((portClaim.contains(address) && portClaim.overlay->read24(address, &value)) ||
        (fontClaim.contains(address) && fontClaim.overlay->read24(address, &value)) ||
        (romClaim.contains(address) && romClaim.overlay->read24(address, &value))) {
        return value & 0xFFFFFF;
    }
    return ram<3>(address);
}

void MemoryForCpu::setAccessWatch(MemoryAccessWatch* watch, unsigned long begin,
                                  unsigned long end) {
    accessWatch = watch;
    // For a watch on [0x100, 0x104) the claim starts at 0xFE with size 6, since a 24-bit access at
    // 0xFE reaches 0x100. A begin below 2 is held at 0 to keep the subtraction from wrapping.
    const unsigned long first = begin >= 2 ? begin - 2 : 0;
    // The empty claim contains no address, so noteWatched never follows a null watch.
    watchClaim = watch != nullptr && end > begin ? Claim(first, end - first) : Claim(0, 0);
}
