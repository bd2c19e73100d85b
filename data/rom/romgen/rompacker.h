#pragma once

#include "textpicture.h"

#include <ostream>
#include <span>
#include <vector>

// Turns checked pictures into the bytes of the ROM image area and the external-character table,
// and writes them as the C++ definitions of RomMmp::romdata and RomGaiji::gaijidata.
class RomPacker {
public:
    // The whole image area (device address A is byte A - RomLayout::startAddress): each image is
    // its size header (signed 16-bit little-endian width, height) and its bits; all else 0.
    // Throws RomGenError for an image outside the area or overlapping another.
    static std::vector<unsigned char> packImages(std::span<const TextPicture> pictures);
    // 28 bytes per character, sorted by code then copy: code (16-bit little-endian), the 24 bits
    // of the 12 x 12 glyph, 2 zero bytes.
    static std::vector<unsigned char> packGaiji(std::span<const TextPicture> pictures);
    static void writeSource(std::ostream& out, std::span<const unsigned char> romdata,
                            std::span<const unsigned char> gaijidata);
};
