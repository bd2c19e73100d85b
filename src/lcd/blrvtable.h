#pragma once

#include "lcd/lcdblrv.h"

#include <array>

class Serializer;
#include <cstdint>

// Which blinking or reversed region decides how each dot of the virtual screen is shown: one
// slot number per dot (0: as drawn), and beside it each slot's present state. Plain numbers,
// so the table can be copied, saved and restored with the display.
class BlRvTable {
public:
    static constexpr int width = 320;
    static constexpr int height = 240;
    static constexpr int slotCount = 33; // 0, then 16 blink and 16 reverse regions
    static constexpr uint8_t asDrawn = 0;

    BlRvTable() { clear(); }

    // Every dot as drawn.
    void clear();
    // Gives the dots of the rectangle (clipped to the screen) to slot.
    void fill(int x, int y, long w, long h, uint8_t slot);
    void setValue(uint8_t slot, BlinkReversePixelValue value) {
        if (values[slot] != value) {
            values[slot] = value;
            ++version;
        }
    }

    BlinkReversePixelValue valueOf(uint8_t slot) const { return values[slot]; }
    // How the dot is shown; dots off the screen as drawn.
    BlinkReversePixelValue getPixelStatus(int x, int y) const;
    // The slots of row y (width entries).
    const uint8_t* row(int y) const { return &slots[static_cast<std::size_t>(y) * width]; }
    // Changes with every change of the table, so that a display at rest need not step.
    uint64_t getVersion() const { return version; }

    // Saves or loads the slot of every dot and every slot's value.
    void serialize(Serializer& s);

private:
    std::array<uint8_t, width * height> slots{};
    std::array<BlinkReversePixelValue, slotCount> values{};
    uint64_t version = 0;
};
