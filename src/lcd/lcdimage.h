#pragma once

#include <vector>

class CMLcd;

// The shown window as a grey picture, the way the host shows it: 102 * e by 64 * e pixels,
// row-major, in the display's levels: 0 white to 255 black (what PngWriter takes).
struct LcdImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> levels;

    // Converts the shown levels of the display's window, as left by the last frame update.
    static LcdImage fromCMLcd(const CMLcd& cmlcd);
    // Fills image in place (no allocation once it has the size).
    static void convert(const CMLcd& cmlcd, LcdImage& image);
};
