#pragma once

#include "memory/memoryaccesswatch.h"
#include "memory/memorybase.h"
#include "memory/memoryoverlay.h"

#include <concepts>
#include <memory>

// The CPU's view of device memory: data accesses of 8, 16 and 24 bits, answered by the ports,
// the internal font or the ROM images where they claim the address, else by device RAM.
// Values returned are 24-bit quantities. The device-RAM path is inline and does no virtual
// call; an overlay is called only for an address inside its claimed range.
class MemoryForCpu : public MemoryBase {
public:
    // Over the machine's device RAM. Any overlay may be null (absent). Owned; destroyed in the
    // order port, font, ROM. warnOddAccess: 16/24-bit accesses to odd addresses fault.
    MemoryForCpu(Memory& ram, std::unique_ptr<MemoryOverlay> port,
                 std::unique_ptr<MemoryOverlay> internalFont, std::unique_ptr<MemoryOverlay> romMmp,
                 bool warnOddAccess = false);
    ~MemoryForCpu();
    MemoryForCpu(const MemoryForCpu&) = delete;
    MemoryForCpu& operator=(const MemoryForCpu&) = delete;

    // Wait cycles of one data access of size bytes at address: addresses from slowMemory on
    // are slow. Size 3 and any other size are charged as 24-bit accesses.
    static constexpr unsigned long slowMemory = 0x100000;
    static constexpr int waitCycles(unsigned long address, int size) {
        const bool slow = address >= slowMemory;
        if (size == 1) {
            return slow ? 2 : 1;
        }
        if (size == 2) {
            return slow ? 4 : 1;
        }
        return slow ? 6 : 2;
    }

    // Instruction fetch and operand fields: device RAM only, at fixed bounds.
    unsigned long readMemory8(unsigned long address) const { return ram<1>(address); }
    unsigned long readMemory16(unsigned long address) const { return ram<2>(address); }
    unsigned long readMemory24(unsigned long address) const { return ram<3>(address); }

    // Data reads.
    unsigned long read8_0e(unsigned long address) { return raw8(address); }
    unsigned long read8_se(unsigned long address) {
        return ((raw8(address) ^ 0x80) - 0x80) & 0xFFFFFF;
    }
    unsigned long read16_0e(unsigned long address) { return raw16(address); }
    unsigned long read16_se(unsigned long address) {
        return ((raw16(address) ^ 0x8000) - 0x8000) & 0xFFFFFF;
    }
    unsigned long read24(unsigned long address);

    // Data writes of the low 8, 16 or 24 bits of value; any integer type stores alike.
    template <std::integral T> void write8(unsigned long address, T value);
    template <std::integral T> void write16(unsigned long address, T value);
    void write24(unsigned long address, unsigned long value);

    // OddAccessException for an odd address while the check is on.
    void warnOddAddress(unsigned long address) const {
        if ((address & 1) != 0 && warnOddAccess) [[unlikely]] {
            throwOddAccess(address);
        }
    }
    bool getWarnOddAccess() const { return warnOddAccess; }
    void setWarnOddAccess(bool on) { warnOddAccess = on; }

    MemoryOverlay* getPort() const { return port.get(); }
    MemoryOverlay* getInternalFont() const { return internalFont.get(); }
    MemoryOverlay* getRomMmp() const { return romMmp.get(); }
    // The device RAM behind the view, for the interpreter's direct window.
    unsigned char* getRam() const { return memory; }

    // Data accesses that touch [begin, end) are told to watch (null: none). The CPU's direct
    // window bypasses this view: a watching debugger closes it (Cpu::setDirectWindow).
    void setAccessWatch(MemoryAccessWatch* watch, unsigned long begin, unsigned long end);

private:
    // Claimed range copied out of an overlay; empty when the overlay is absent.
    struct Claim {
        unsigned long begin = 0;
        unsigned long size = 0;
        MemoryOverlay* overlay = nullptr;

        explicit Claim(MemoryOverlay* o)
            : begin(o ? o->begin : 0), size(o && o->end > o->begin ? o->end - o->begin : 0),
              overlay(o) {}
        Claim(unsigned long begin, unsigned long size) : begin(begin), size(size) {}
        bool contains(unsigned long address) const { return address - begin < size; }
    };

    template <int N> unsigned long ram(unsigned long address) const {
        return load<N>(memory, Memory::size, address);
    }
    template <int N> void ram(unsigned long address, unsigned long value) {
        store<N>(memory, Memory::size, address, value);
    }
    bool claimed(unsigned long address) const;
    unsigned long raw8(unsigned long address);
    unsigned long raw16(unsigned long address);
    // Out of line: ask the claiming overlays in order, then device RAM.
    unsigned long overlay8(unsigned long address);
    unsigned long overlay16(unsigned long address);
    unsigned long overlay24(unsigned long address);
    [[noreturn]] static void throwOddAccess(unsigned long address);

    std::unique_ptr<MemoryOverlay> port;
    std::unique_ptr<MemoryOverlay> internalFont;
    std::unique_ptr<MemoryOverlay> romMmp;
    Claim portClaim;
    Claim fontClaim;
    Claim romClaim;
    bool warnOddAccess;
    // Starts two bytes before the watched range, so that a 24-bit access ending in it counts.
    Claim watchClaim{0, 0};
    MemoryAccessWatch* accessWatch = nullptr;
    void noteWatched(unsigned long address, int size, bool write) {
        if (watchClaim.contains(address)) [[unlikely]] {
            accessWatch->noteAccess(address, size, write);
        }
    }
};

inline bool MemoryForCpu::claimed(unsigned long address) const {
    // Bitwise on purpose: no branch per claim on the hot path.
    return (int{portClaim.contains(address)} | int{fontClaim.contains(address)} |
            int{romClaim.contains(address)} | int{watchClaim.contains(address)}) != 0;
}

inline unsigned long MemoryForCpu::raw8(unsigned long address) {
    if (claimed(address)) [[unlikely]] {
        return overlay8(address);
    }
    return ram<1>(address);
}

inline unsigned long MemoryForCpu::raw16(unsigned long address) {
    warnOddAddress(address);
    if (claimed(address)) [[unlikely]] {
        return overlay16(address);
    }
    return ram<2>(address);
}

inline unsigned long MemoryForCpu::read24(unsigned long address) {
    warnOddAddress(address);
    if (claimed(address)) [[unlikely]] {
        return overlay24(address);
    }
    return ram<3>(address);
}

template <std::integral T> void MemoryForCpu::write8(unsigned long address, T value) {
    const auto byte = static_cast<unsigned char>(value);
    noteWatched(address, 1, true);
    if (portClaim.contains(address) && portClaim.overlay->write8(address, byte)) [[unlikely]] {
        return;
    }
    ram<1>(address, byte);
}

template <std::integral T> void MemoryForCpu::write16(unsigned long address, T value) {
    warnOddAddress(address);
    const auto half = static_cast<unsigned short>(value);
    noteWatched(address, 2, true);
    if (portClaim.contains(address) && portClaim.overlay->write16(address, half)) [[unlikely]] {
        return;
    }
    ram<2>(address, half);
}

inline void MemoryForCpu::write24(unsigned long address, unsigned long value) {
    warnOddAddress(address);
    value &= 0xFFFFFF;
    noteWatched(address, 3, true);
    if (portClaim.contains(address) && portClaim.overlay->write24(address, value)) [[unlikely]] {
        return;
    }
    ram<3>(address, value);
}
