#include "lcd/blrvtable.h"

#include "base/serializer.h"

#include <algorithm>

void BlRvTable::clear() {
    slots.fill(asDrawn);
    values.fill(PixelOn);
    // Counts on instead of restarting, so a reader holding an older version sees the change.
    ++version;
}

void BlRvTable::fill(int x, int y, long w, long h, uint8_t slot) {
    const long x0 = std::max(x, 0);
    const long y0 = std::max(y, 0);
    const long x1 = std::min<long>(static_cast<long>(x) + w, width);
    const long y1 = std::min<long>(static_cast<long>(y) + h, height);
    ++version;
    for (long r = y0; r < y1; ++r) {
        for (long c = x0; c < x1; ++c) {
            slots[r * width + c] = slot;
        }
    }
}

BlinkReversePixelValue BlRvTable::getPixelStatus(int x, int y) const {
    // Negative coordinates become large unsigned numbers, so one comparison per axis covers both
    // ends.
    if (static_cast<unsigned>(x) >= width || static_cast<unsigned>(y) >= height) {
        return PixelOn;
    }
    return values[slots[static_cast<std::size_t>(y) * width + x]];
}

void BlRvTable::serialize(Serializer& s) {
    auto loadedSlots = slots;
    s.sparseBytes(loadedSlots.data(), loadedSlots.size());
    auto loadedValues = values;
    for (BlinkReversePixelValue& v : loadedValues) {
        int32_t value = v;
        s.integer(value);
        if (value < PixelOff || value > PixelInvert) {
            throw StateException("a region value that is none");
        }
        v = static_cast<BlinkReversePixelValue>(value);
    }
    if (s.isLoading()) {
        for (const uint8_t slot : loadedSlots) {
            if (slot >= slotCount) {
                throw StateException("a dot in a region that is none");
            }
        }
        slots = loadedSlots;
        values = loadedValues;
        ++version;
    }
}
