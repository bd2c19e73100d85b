#pragma once

// An area that answers CPU data accesses in place of device RAM (ports, internal font, ROM
// images). The claimed range [begin, end) is plain data so that the CPU view can test it
// inline and make the virtual call only for addresses inside it. Each operation returns true
// when the object answered; a false read leaves *out untouched.
class MemoryOverlay {
public:
    MemoryOverlay(unsigned long begin, unsigned long end) : begin(begin), end(end) {}
    virtual ~MemoryOverlay() = default;
    MemoryOverlay(const MemoryOverlay&) = delete;
    MemoryOverlay& operator=(const MemoryOverlay&) = delete;

    bool contains(unsigned long address) const { return address >= begin && address < end; }

    virtual bool read8(unsigned long address, unsigned char* out);
    virtual bool read16(unsigned long address, unsigned short* out);
    virtual bool read24(unsigned long address, unsigned long* out);
    virtual bool write8(unsigned long address, unsigned char value);
    virtual bool write16(unsigned long address, unsigned short value);
    virtual bool write24(unsigned long address, unsigned long value);

    const unsigned long begin;
    const unsigned long end;
};
