#include "lcd/lcdblrv.h"

#include "base/serializer.h"

#include <cstdlib>

// The region runs right and down from the first corner whatever the order of the corners.
LcdBlRv::LcdBlRv(int x1, int y1, int x2, int y2)
    : x(x1), y(y1), width(std::abs(x1 - x2) + 1), height(std::abs(y1 - y2) + 1) {}

void LcdBlRv::serialize(Serializer& s) {
    s.integer(x);
    s.integer(y);
    s.integer(width);
    s.integer(height);
    s.integer(state);
    // Through an int: an enumeration may not hold a value it does not name.
    int32_t shown = pixelState;
    s.integer(shown);
    if (state < 0 || state > 1 || shown < PixelOff || shown > PixelInvert) {
        throw StateException("a region state that is none");
    }
    pixelState = static_cast<BlinkReversePixelValue>(shown);
}
