/*
 * Copies the display's pixel levels into a tightly packed picture, with fromCMLcd wrapping convert
 * for callers that have no image to reuse.
 */
#include "lcd/lcdimage.h"

#include "lcd/cmlcd.h"

#include <algorithm>

LcdImage LcdImage::fromCMLcd(const CMLcd& cmlcd) {
    LcdImage image;
    convert(cmlcd, image);
    return image;
}

void LcdImage::convert(const CMLcd& cmlcd, LcdImage& image) {
    const int width = cmlcd.getRealWidth102();
    const int height = cmlcd.getRealHeight64();
    image.width = width;
    image.height = height;
    image.levels.resize(static_cast<size_t>(width) * height);
    const CMLcdPix* pix = cmlcd.getCMLcdFunc()->getCMLcdPix();
    unsigned char* out = image.levels.data();
    // The source row is looked up afresh each time while out advances by the window width, so rows
    // of the pixel store need not be adjacent.
    for (int y = 0; y < height; ++y, out += width) {
        std::copy_n(pix->getPixelArray(0, y), width, out);
    }
}
