#pragma once

#include "lcd/cmlcdpix.h"

#include <cstddef>
#include <memory>

class LcdMachine;

// The drawing functions: dot operations and MMP transfer for every variant, geometric
// primitives and text in the variants. Owns the pixel store.
//
// MMP image: s16 width, s16 height (little-endian), then bands of 8 rows, each band one byte per
// column from the left, bit j = row 8b + j, 1 = on.
class CMLcdFunc {
public:
    CMLcdFunc(LcdMachine* taviko, int expansion);
    virtual ~CMLcdFunc();
    CMLcdFunc(const CMLcdFunc&) = delete;
    CMLcdFunc& operator=(const CMLcdFunc&) = delete;

    // Primitives; coordinates in dots, drawing modes as setPoint's.
    virtual unsigned char* getPixelArray(int x, int y) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2, unsigned char pattern, int mode) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2, unsigned long pattern, int mode) = 0;
    virtual void drawRect(int x1, int y1, int x2, int y2, unsigned char pattern, int mode) = 0;
    virtual void fillRect(int x1, int y1, int x2, int y2, unsigned long pattern, int mode) = 0;
    virtual void drawEllipse(int cx, int cy, int rx, int ry, int mode) = 0;
    // Text in the configured character set; mode is a text mode 0..3.
    virtual void drawString(int x, int y, int cellWidth, int cellHeight, const char* text,
                            int fontFlag, int spacing, int mode);
    virtual void drawStringSub(int x, int y, int cellWidth, int cellHeight, const char* text,
                               int fontFlag, int spacing, int mode, bool charsetFlag) = 0;
    virtual void reverseRect(int x1, int y1, int x2, int y2) = 0;
    virtual void clearRect(int x1, int y1, int x2, int y2) = 0;

    // Dot operations. Modes: 0 replace, 1 xor, 2 and 4 or, 3 and, 8 inverted replace,
    // 12 inverted or; any other mode draws nothing.
    void setPoint(int x, int y, int d, int mode);
    int getPoint(int x, int y) const { return cmlcdpix->pget(x, y); }
    CMLcdPix* getCMLcdPix() const { return cmlcdpix.get(); }
    bool updatePixel(int x, int y, UpdateRegion region, const BlRvTable& regions) {
        return cmlcdpix->updatePixel(x, y, region, regions);
    }

    // MMP transfer at dot resolution. size is the number of bytes the buffer holds: bytes past
    // it read as 0 and are not written.
    void putMMPData(int x, int y, const unsigned char* image, size_t size, int mode);
    void putMMPDataWithoutWH(int x, int y, int width, int height, const unsigned char* bits,
                             size_t size, int mode);
    // Writes the image of the rectangle anchored at (x1, y1), |x2-x1|+1 by |y2-y1|+1 dots.
    void getMMPData(int x1, int y1, int x2, int y2, unsigned char* buffer, size_t size) const;
    // The MMP size of an image: 4 + width * ceil(height / 8).
    static size_t getMMPSize(int width, int height);

    int getExpansion() const { return expansion; }

protected:
    LcdMachine* taviko;
    int expansion;
    std::unique_ptr<CMLcdPix> cmlcdpix;
};
