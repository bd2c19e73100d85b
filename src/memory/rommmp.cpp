/*
 * Answers CPU reads in the ROM image area from a built-in array and hands out direct pointers into
 * it. The write operations are not overridden, so they decline.
 */
#include "memory/rommmp.h"

#include "base/throwable.h"
#include "memory/memoryinside.h"

// 0x265723 - 0x25CC30 is 35571, the array length written in the header.
static_assert(sizeof RomMmp::romdata == RomMmp::size);

RomMmp::RomMmp() : MemoryOverlay(startAddress, endAddress) {}

namespace {

const MemoryForInside& rom() {
    // Built on first use; the const array makes the accessor read-only.
    static const MemoryForInside accessor(RomMmp::romdata, RomMmp::size);
    return accessor;
}

} // namespace

bool RomMmp::read8(unsigned long address, unsigned char* out) {
    // The test must precede getOffset, whose subtraction would wrap below startAddress.
    if (!isRomMmpArea(address)) {
        return false;
    }
    *out = static_cast<unsigned char>(rom().read8_u(getOffset(address)));
    return true;
}

// Only the first byte must lie in the area: at 0x265722 the high byte reads as 0.
bool RomMmp::read16(unsigned long address, unsigned short* out) {
    if (!isRomMmpArea(address)) {
        return false;
    }
    *out = static_cast<unsigned short>(rom().read16_u(getOffset(address)));
    return true;
}

bool RomMmp::read24(unsigned long address, unsigned long* out) {
    if (!isRomMmpArea(address)) {
        return false;
    }
    *out = rom().read24(getOffset(address));
    return true;
}

const unsigned char* RomMmp::getMemoryPointer(unsigned long address) {
    if (!isRomMmpArea(address)) {
        throw MemoryBoundaryException();
    }
    return &romdata[getOffset(address)];
}
