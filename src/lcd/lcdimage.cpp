#include "lcd/lcdimage.h"

#include "lcd/cmlcd.h"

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
    image.grey.resize(static_cast<size_t>(width) * height);
    const CMLcdPix* pix = cmlcd.getCMLcdFunc()->getCMLcdPix();
    unsigned char* out = image.grey.data();
    for (int y = 0; y < height; ++y, out += width) {
        const unsigned char* row = pix->getPixelArray(0, y);
        for (int x = 0; x < width; ++x) {
            out[x] = static_cast<unsigned char>(255 - row[x]);
        }
    }
}
