#pragma once

#include "textpicture.h"

#include <span>
#include <vector>

// The device's fixed ROM map: where its images lie, how large they are, and which external
// characters exist. Device programs address these directly, so the pictures must match exactly.
class RomLayout {
public:
    struct ImageSlot {
        unsigned long address;
        int width;
        int height;
    };
    struct GaijiSlot {
        unsigned code;
        int copy;
    };

    static constexpr unsigned long startAddress = 0x25CC30;
    static constexpr unsigned long endAddress = 0x265723; // exclusive
    static constexpr int gaijiCount = 100;
    static constexpr int gaijiEntrySize = 28;

    static std::span<const ImageSlot> images();
    // In table order: sorted by code, the two glyphs of a doubled code one after the other.
    static std::vector<GaijiSlot> gaiji();

    // Throws RomGenError when a picture is not in the map, has the wrong size, is given twice,
    // or a slot of the map has no picture. 'where' names the picture folder in messages.
    static void check(std::span<const TextPicture> pictures, const std::string& where);
};
