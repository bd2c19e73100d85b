#include "lcd/lcdimage.h"

#include "lcd/cmlcd.h"

LcdImage LcdImage::fromCMLcd(const CMLcd& cmlcd) {
    LcdImage image;
    convert(cmlcd, image);
    return image;
}

void LcdImage::convert(const CMLcd& cmlcd, LcdImage& image) {
    image.width = cmlcd.getRealWidth102();
    image.height = cmlcd.getRealHeight64();
    image.grey.resize(static_cast<size_t>(image.width) * image.height);
    const CMLcdPix* pix = cmlcd.getCMLcdFunc()->getCMLcdPix();
    unsigned char* out = image.grey.data();
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* row = pix->getPixelArray(0, y);
        for (int x = 0; x < image.width; ++x) {
            *out++ = static_cast<unsigned char>(255 - row[x]);
        }
    }
}
