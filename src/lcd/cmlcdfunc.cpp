/*
 * Holds the drawing work that is the same for each variant: combining one dot with the dot plane,
 * and moving MMP images to and from it. Both MMP writers end in setPoint, which reads the old dot
 * where the mode needs it and stores the result through the pixel store, so a mode means the same
 * for an image as for a single dot. The constructor leaves cmlcdpix empty: a derived constructor
 * has to create it before a dot is drawn or read.
 */
#include "lcd/cmlcdfunc.h"

#include "lcd/lcdmachine.h"
#include "option/option.h"

#include <algorithm>
#include <cstdlib>

CMLcdFunc::CMLcdFunc(LcdMachine* taviko, int expansion) : taviko(taviko), expansion(expansion) {}

CMLcdFunc::~CMLcdFunc() = default;

void CMLcdFunc::drawString(int x, int y, int cellWidth, int cellHeight, const char* text,
                           int fontFlag, int spacing, int mode) {
    drawStringSub(x, y, cellWidth, cellHeight, text, fontFlag, spacing, mode,
                  taviko->getOption().get_useIso8859_1());
}

void CMLcdFunc::setPoint(int x, int y, int d, int mode) {
    int value;
    switch (mode) {
    case 0:
        value = d;
        break;
    case 1:
        value = cmlcdpix->pget(x, y) ^ d;
        break;
    // Text drawing passes its own mode times 4, so 4 has to work as an or here.
    case 2:
    case 4:
        value = cmlcdpix->pget(x, y) | d;
        break;
    case 3:
        value = cmlcdpix->pget(x, y) & d;
        break;
    case 8:
        value = d ^ 1;
        break;
    case 12:
        value = cmlcdpix->pget(x, y) | (d ^ 1);
        break;
    default:
        return;
    }
    cmlcdpix->pset(x, y, value);
}

namespace {

// Missing bytes count as 0. The cast restores the sign: FF FF gives -1, a width that draws
// nothing.
int readS16(const unsigned char* p, size_t size, size_t offset) {
    const int lo = offset < size ? p[offset] : 0;
    const int hi = offset + 1 < size ? p[offset + 1] : 0;
    return static_cast<short>(lo | hi << 8);
}

} // namespace

void CMLcdFunc::putMMPData(int x, int y, const unsigned char* image, size_t size, int mode) {
    const int width = readS16(image, size, 0);
    const int height = readS16(image, size, 2);
    putMMPDataWithoutWH(x, y, width, height, image + std::min<size_t>(size, 4),
                        size > 4 ? size - 4 : 0, mode);
}

void CMLcdFunc::putMMPDataWithoutWH(int x, int y, int width, int height, const unsigned char* bits,
                                    size_t size, int mode) {
    if (width <= 0 || height <= 0) {
        return;
    }
    // Dots off the virtual screen would be dropped anyway: walk only the visible part.
    const int c0 = std::max(0, -x);
    // At x = 300 a 40-dot image keeps columns 0 to 19; at x = -5 it starts at column 5.
    const int c1 = std::min(width, CMLcdPix::screenWidth - x);
    const int r0 = std::max(0, -y);
    const int r1 = std::min(height, CMLcdPix::screenHeight - y);
    for (int r = r0; r < r1; ++r) {
        const size_t band = static_cast<size_t>(r / 8) * width;
        for (int c = c0; c < c1; ++c) {
            const size_t index = band + c;
            // With width 20, row 10 and column 3 use byte 20 + 3 = 23, bit 2. A missing byte still
            // draws its zeros, so mode 0 clears those dots.
            const int byte = index < size ? bits[index] : 0;
            setPoint(x + c, y + r, (byte >> (r % 8)) & 1, mode);
        }
    }
}

void CMLcdFunc::getMMPData(int x1, int y1, int x2, int y2, unsigned char* buffer,
                           size_t size) const {
    // The second corner only gives the size: x1 = 10 and x2 = 3 read columns 10 to 17.
    const int width = std::abs(x2 - x1) + 1;
    const int height = std::abs(y2 - y1) + 1;
    const unsigned char header[4] = {
        static_cast<unsigned char>(width), static_cast<unsigned char>(width >> 8),
        static_cast<unsigned char>(height), static_cast<unsigned char>(height >> 8)};
    std::copy_n(header, std::min<size_t>(size, 4), buffer);
    size_t index = 4;
    for (int band = 0; band * 8 < height; ++band) {
        for (int c = 0; c < width; ++c, ++index) {
            if (index >= size) {
                return;
            }
            unsigned char byte = 0;
            // The last band may be partial: for height 10 it holds two rows and its upper six bits
            // stay 0.
            for (int j = 0; j < 8 && band * 8 + j < height; ++j) {
                byte |= static_cast<unsigned char>(getPoint(x1 + c, y1 + band * 8 + j) << j);
            }
            buffer[index] = byte;
        }
    }
}

size_t CMLcdFunc::getMMPSize(int width, int height) {
    return 4 + static_cast<size_t>(width) * static_cast<size_t>((height + 7) / 8);
}
