/*
 * Draws lines, rectangles, ellipses and text as whole dots, and creates the pixel store that the
 * inherited dot operations work on. Shapes are reduced to single dots that go through setPoint;
 * outlines and fills go through the virtual drawLine first, so a derived class changes them by
 * overriding that alone. Reversing and clearing skip the drawing modes and use the store directly.
 */
#include "lcd/cmlcdfuncdefault.h"

#include "lcd/cmlcdpixdefault.h"
#include "lcd/cmlcdpixdefault_noai.h"
#include "lcd/lcdmachine.h"
#include "lcd/sdlcd.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

CMLcdFuncDefault::CMLcdFuncDefault(LcdMachine* taviko, int expansion, bool afterImage, int aiValue)
    : CMLcdFunc(taviko, expansion) {
    if (afterImage) {
        cmlcdpix = std::make_unique<CMLcdPixDefault>(expansion, aiValue);
    } else {
        cmlcdpix = std::make_unique<CMLcdPixDefault_Noai>(expansion);
    }
}

CMLcdFuncDefault::~CMLcdFuncDefault() = default;

unsigned char* CMLcdFuncDefault::getPixelArray(int x, int y) {
    return cmlcdpix->getPixelArray(x, y);
}

// 0xF0 becomes 0xF0F0F0F0, so a byte pattern repeats every 8 steps in the 32-bit walk of drawLine.
unsigned long CMLcdFuncDefault::repeatPattern(unsigned char pattern) {
    return pattern * 0x01010101UL;
}

// Going right from -3 with count 10 gives steps 3 to 10; going left from 325 with limit 320, the
// first step is 6, which lands on 319. Going right from 400 gives a last step of -81, so the
// caller's loop does not run.
CMLcdFuncDefault::Steps CMLcdFuncDefault::stepsWithin(long start, long step, long count,
                                                      long limit) {
    if (step > 0) {
        return {std::max(0L, -start), std::min(count, limit - 1 - start)};
    }
    return {std::max(0L, start - (limit - 1)), std::min(count, start)};
}

void CMLcdFuncDefault::drawLine(int x1, int y1, int x2, int y2, unsigned char pattern, int mode) {
    drawLine(x1, y1, x2, y2, repeatPattern(pattern), mode);
}

void CMLcdFuncDefault::drawLine(int x1, int y1, int x2, int y2, unsigned long pattern, int mode) {
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    const int sx = dx < 1 ? -1 : 1;
    const int sy = dy < 1 ? -1 : 1;
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    int x = x1;
    int y = y1;
    if (ay == 0) {
        // A row: dots off the virtual screen change nothing, so only the part on it is walked.
        if (y < 0 || y >= CMLcdPix::screenHeight) {
            return;
        }
        const Steps steps = stepsWithin(x1, sx, ax, CMLcdPix::screenWidth);
        for (long i = steps.first; i <= steps.last; ++i) {
            setPoint(static_cast<int>(x1 + i * sx), y, static_cast<int>((pattern >> (i % 32)) & 1),
                     mode);
        }
        return;
    }
    if (ax > ay) {
        // err tells when the short axis moves, and a tie moves it at once. From (0, 0) to (4, 2)
        // the dots are (0, 0), (1, 1), (2, 1), (3, 2), (4, 2). Drawn from the other end, the line
        // passes (3, 1) and (1, 0) instead, so swapping the ends is not neutral.
        int err = -ax;
        for (int i = 0; i <= ax; ++i) {
            setPoint(x, y, static_cast<int>((pattern >> (i % 32)) & 1), mode);
            err += 2 * ay;
            if (err >= 0) {
                y += sy;
                err -= 2 * ax;
            }
            x += sx;
        }
    } else {
        // ay is above 0 here, since rows have returned. For a vertical line ax is 0: err stays at
        // -ay and x never moves.
        int err = -ay;
        for (int i = 0; i <= ay; ++i) {
            setPoint(x, y, static_cast<int>((pattern >> (i % 32)) & 1), mode);
            err += 2 * ax;
            if (err >= 0) {
                x += sx;
                err -= 2 * ay;
            }
            y += sy;
        }
    }
}

void CMLcdFuncDefault::drawRect(int x1, int y1, int x2, int y2, unsigned char pattern, int mode) {
    const unsigned long p = repeatPattern(pattern);
    // The sides run round the rectangle, and each one starts the pattern again at bit 0 from its
    // own first corner.
    drawLine(x1, y1, x2, y1, p, mode);
    drawLine(x2, y1, x2, y2, p, mode);
    drawLine(x2, y2, x1, y2, p, mode);
    drawLine(x1, y2, x1, y1, p, mode);
}

void CMLcdFuncDefault::fillRect(int x1, int y1, int x2, int y2, unsigned long pattern, int mode) {
    // Rows off the virtual screen draw nothing.
    const int top = std::max(std::min(y1, y2), 0);
    // The end row is exclusive while both end columns are drawn: y1 = 2 and y2 = 5 fill rows 2 to
    // 4, and equal values fill nothing.
    const int bottom = std::min(std::max(y1, y2), CMLcdPix::screenHeight);
    for (int y = top; y < bottom; ++y) {
        drawLine(x1, y, x2, y, pattern, mode);
    }
}

void CMLcdFuncDefault::drawEllipse(int cx, int cy, int rx, int ry, int mode) {
    walkEllipse(cx, cy, rx, ry, [this, mode](long x, long y) {
        // Large radii can lead outside int. Without this test the casts could wrap such a point
        // round onto a visible dot.
        if (x >= INT_MIN && x <= INT_MAX && y >= INT_MIN && y <= INT_MAX) {
            setPoint(static_cast<int>(x), static_cast<int>(y), 1, mode);
        }
    });
}

void CMLcdFuncDefault::drawStringSub(int x, int y, int cellWidth, int cellHeight, const char* text,
                                     int fontFlag, int spacing, int mode, bool charsetFlag) {
    if (mode < 0 || mode > 3) {
        return;
    }
    SDLcd* sdlcd = taviko ? taviko->getSDLcd() : nullptr;
    if (!sdlcd) {
        return;
    }
    const std::unique_ptr<SDLcdFont> font =
        sdlcd->createSDLcdFont(cellWidth, cellHeight, fontFlag, spacing, charsetFlag);
    if (!font) {
        return;
    }
    int width = 0;
    unsigned char** rows = font->drawString(text, &width);
    if (!rows) {
        return;
    }
    for (int i = 0; i < cellHeight; ++i) {
        for (int j = 0; j < width; ++j) {
            // In the font's rows a 0 byte is a set dot, the reverse of the dot plane. Background
            // dots are passed on too, so text mode 0 clears them, while mode 1, an or, leaves them
            // alone.
            setPoint(x + j, y + i, rows[i][j] == 0 ? 1 : 0, mode * 4);
        }
    }
    // The rows go back to the font that made them, while it still exists.
    font->freeBuffer(rows);
}

// Both corners are included, in either order. An area wholly off the screen ends up with its start
// above its end, and the loops do nothing.
void CMLcdFuncDefault::reverseRect(int x1, int y1, int x2, int y2) {
    const int xa = std::max(std::min(x1, x2), 0);
    const int xb = std::min(std::max(x1, x2), CMLcdPix::screenWidth - 1);
    const int ya = std::max(std::min(y1, y2), 0);
    const int yb = std::min(std::max(y1, y2), CMLcdPix::screenHeight - 1);
    for (int y = ya; y <= yb; ++y) {
        for (int x = xa; x <= xb; ++x) {
            cmlcdpix->pset(x, y, cmlcdpix->pget(x, y) ^ 1);
        }
    }
}

void CMLcdFuncDefault::clearRect(int x1, int y1, int x2, int y2) {
    const int xa = std::max(std::min(x1, x2), 0);
    const int xb = std::min(std::max(x1, x2), CMLcdPix::screenWidth - 1);
    const int ya = std::max(std::min(y1, y2), 0);
    const int yb = std::min(std::max(y1, y2), CMLcdPix::screenHeight - 1);
    if (xa > xb || ya > yb) {
        return;
    }
    // Whole dots at level 0, as pset(x, y, 0) leaves them.
    const long e = cmlcdpix->getExpansion();
    // fillReal takes exclusive ends, hence the + 1: with xb = 4 and expansion 4 it stops before
    // real column 20.
    cmlcdpix->fillReal(xa * e, ya * e, (xb + 1L) * e, (yb + 1L) * e, 0);
}
