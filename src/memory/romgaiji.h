#pragma once

// The external characters (gaiji): 100 entries of 28 bytes sorted by code, each a 16-bit
// little-endian code, a 12 x 12 glyph as 24 header-less MMP bytes, and 2 bytes of padding.
// 0xF8A3 and 0xF8A9 appear twice; the search finds the first of each pair.
class RomGaiji {
public:
    static constexpr int entries = 100;
    static constexpr int entrySize = 28;
    static constexpr int glyphSize = 24;

    // Made at build time from data/rom.
    static const unsigned char gaijidata[100 * 28];

    RomGaiji();

    // The glyph of the code, or null when it is no external character.
    const unsigned char* getGaijiData(unsigned short code) const;
    bool isGaiji(unsigned short code) const { return getGaijiData(code) != nullptr; }

private:
    int count;
};
