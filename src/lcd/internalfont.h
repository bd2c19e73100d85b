#pragma once

#include "memory/memoryoverlay.h"

class LcdMachine;

// The internal font area: glyph bytes made on demand from the host's 6 x 12 font, one glyph at
// a time. 0x200000-0x2008FF: single-byte characters 0x20-0xDF, 12 bytes each; from 0x200900:
// two-byte Shift_JIS characters numbered over lead bytes from 0x81 and trail bytes 0x40-0xFC
// (189 per lead byte), 24 bytes each. Bytes in header-less MMP layout, a set bit is ink.
class InternalFont : public MemoryOverlay {
public:
    static constexpr unsigned long hankakuBegin = 0x200000;
    static constexpr unsigned long zenkakuBegin = 0x200900;
    static constexpr unsigned long fontEnd = 0x234000;

    explicit InternalFont(LcdMachine* taviko);

    static bool isInternalFontAddress(unsigned long address) {
        return address >= hankakuBegin && address < fontEnd;
    }

    bool read8(unsigned long address, unsigned char* out) override;
    bool read16(unsigned long address, unsigned short* out) override;
    bool read24(unsigned long address, unsigned long* out) override;

    // The offset of address within its glyph, after making sure the glyph is in the buffer.
    unsigned long getHankakuAddress(unsigned long address);
    unsigned long getZenkakuAddress(unsigned long address);
    // Renders text (1 or 2 bytes, NUL-terminated) into the glyph buffer.
    void createInternalFont(const char* text, int length);

    unsigned long getGlyphAddress() const { return glyphAddress; }

private:
    // Little-endian value of width bytes of the glyph at address; bytes past the buffer are 0.
    unsigned long readGlyph(unsigned long address, int width);

    LcdMachine* taviko;
    unsigned char glyph[32] = {};
    unsigned long glyphAddress = 0;
};
