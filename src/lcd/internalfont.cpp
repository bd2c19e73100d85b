/*
 * Answers reads of the font area by turning an address into a character and an offset within its
 * glyph. The glyph buffer holds one character, known by glyphAddress, and is rendered again when a
 * read falls in another one. Both character ranges share that buffer.
 */
#include "lcd/internalfont.h"

#include "lcd/lcdmachine.h"
#include "lcd/sdlcd.h"

#include <algorithm>
#include <cstring>

InternalFont::InternalFont(LcdMachine* taviko)
    : MemoryOverlay(hankakuBegin, fontEnd), taviko(taviko) {}

unsigned long InternalFont::readGlyph(unsigned long address, int width) {
    const unsigned long offset =
        address < zenkakuBegin ? getHankakuAddress(address) : getZenkakuAddress(address);
    unsigned long value = 0;
    // A read does not run on into the next glyph: two bytes at offset 11 of a 12-byte glyph give
    // its last byte and a 0.
    for (int k = 0; k < width && offset + k < sizeof glyph; ++k) {
        value |= static_cast<unsigned long>(glyph[offset + k]) << (8 * k);
    }
    return value;
}

bool InternalFont::read8(unsigned long address, unsigned char* out) {
    if (!isInternalFontAddress(address)) {
        return false;
    }
    *out = static_cast<unsigned char>(readGlyph(address, 1));
    return true;
}

bool InternalFont::read16(unsigned long address, unsigned short* out) {
    if (!isInternalFontAddress(address)) {
        return false;
    }
    *out = static_cast<unsigned short>(readGlyph(address, 2));
    return true;
}

bool InternalFont::read24(unsigned long address, unsigned long* out) {
    if (!isInternalFontAddress(address)) {
        return false;
    }
    *out = readGlyph(address, 3);
    return true;
}

unsigned long InternalFont::getHankakuAddress(unsigned long address) {
    // Offset 0x18C is 396, and 396 / 12 + 0x20 = 0x41, the letter A.
    const unsigned code = ((address - hankakuBegin) / 12 + 0x20) & 0xFF;
    const unsigned long base = hankakuBegin + (code - 0x20) * 12;
    // glyphAddress starts at 0, outside the font area, so the first read renders.
    if (base != glyphAddress) {
        glyphAddress = base;
        const char text[2] = {static_cast<char>(code), 0};
        createInternalFont(text, 1);
    }
    return address - base;
}

unsigned long InternalFont::getZenkakuAddress(unsigned long address) {
    const unsigned long k = (address - zenkakuBegin) / 24;
    const unsigned long base = zenkakuBegin + 24 * k;
    // k = 190 gives the lead byte 0x81 + 1 = 0x82 and the trail byte 190 - 189 + 0x40 = 0x41.
    const unsigned first = (0x81 + k / 189) & 0xFF;
    const unsigned second = (k - (first - 0x81) * 189 + 0x40) & 0xFF;
    if (base != glyphAddress) {
        glyphAddress = base;
        const char text[3] = {static_cast<char>(first), static_cast<char>(second), 0};
        createInternalFont(text, 2);
    }
    return address - base;
}

void InternalFont::createInternalFont(const char* text, int length) {
    SDLcd* sdlcd = taviko ? taviko->getSDLcd() : nullptr;
    if (!sdlcd) {
        return;
    }
    const std::unique_ptr<SDLcdFont> font = sdlcd->createSDLcdFont(6, 12, 0, 0, false);
    if (!font) {
        return;
    }
    int width = 0;
    unsigned char** rows = font->drawString(text, &width);
    // Cleared before rows is tested, so a failed drawing leaves a blank glyph.
    std::memset(glyph, 0, sizeof glyph);
    if (!rows) {
        return;
    }
    // Columns the font did not render are blank; never read past its rows.
    const int columns = std::min(6 * length, width);
    unsigned char* out = glyph;
    // Each byte is a column of 8 rows with the top row in bit 0. The second band has rows 8 to 11
    // only, in bits 0 to 3: row 9 of column 2 in a single-byte glyph is bit 1 of byte 6 + 2 = 8.
    for (int band = 0; band < 2; ++band) {
        for (int x = 0; x < 6 * length; ++x, ++out) {
            for (int b = 0; b < 8 && 8 * band + b <= 11; ++b) {
                // A rendered 0 is ink.
                if (x < columns && rows[8 * band + b][x] == 0) {
                    *out |= static_cast<unsigned char>(1 << b);
                }
            }
        }
    }
    font->freeBuffer(rows);
}
