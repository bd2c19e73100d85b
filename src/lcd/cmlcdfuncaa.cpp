/*
 * Draws on real pixels with levels 0 to 255, where the base class draws whole dots. Coordinates
 * arrive in dots, are multiplied by the expansion, and reach the pixel store through setPointReal
 * or, for whole rectangles, through its fill and invert calls. Rectangle outlines and fills are
 * inherited, but they call the virtual drawLine and so end up in the version here. Text falls back
 * to the base class when there is no anti-aliased font.
 */
#include "lcd/cmlcdfuncaa.h"

#include "lcd/lcdmachine.h"
#include "lcd/sdlcd.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

CMLcdFuncAa::CMLcdFuncAa(LcdMachine* taviko, int expansion, bool afterImage, int aiValue)
    : CMLcdFuncDefault(taviko, expansion, afterImage, aiValue) {}

CMLcdFuncAa::~CMLcdFuncAa() = default;

unsigned char* CMLcdFuncAa::getPixelArray(int x, int y) {
    return cmlcdpix->getPixelArray(x, y);
}

// Pixels off the real plane are dropped here, so callers such as the ellipse and text loops need
// no clipping of their own.
void CMLcdFuncAa::setPointReal(long rx, long ry, int level, int mode) {
    if (rx < 0 || ry < 0 || rx >= cmlcdpix->getRealWidth320() ||
        ry >= cmlcdpix->getRealHeight240()) {
        return;
    }
    const int x = static_cast<int>(rx);
    const int y = static_cast<int>(ry);
    int value;
    switch (mode) {
    case 0:
        value = level;
        break;
    case 1:
        value = (cmlcdpix->pgetReal(x, y) ^ level) & 0xFF;
        break;
    case 2:
    case 4:
        // The old level counts double and the sum stops at white or black's limit of 255: level
        // 100 over 60 gives 220, over 80 gives 255.
        value = std::min(level + 2 * cmlcdpix->pgetReal(x, y), 255);
        break;
    case 3:
        value = cmlcdpix->pgetReal(x, y) & level;
        break;
    case 8:
        value = 255 - level;
        break;
    case 12:
        value = std::min(cmlcdpix->pgetReal(x, y) + 255 - level, 255);
        break;
    default:
        return;
    }
    cmlcdpix->psetReal(x, y, value);
}

void CMLcdFuncAa::drawLine(int x1, int y1, int x2, int y2, unsigned char pattern, int mode) {
    drawLine(x1, y1, x2, y2, repeatPattern(pattern), mode);
}

// The walk is in real pixels and so is the pattern: level(i) takes one bit per real pixel, lowest
// bit first, and starts over after 32. The line is e real pixels thick, which slanted lines spread
// over e + 1 pixels to smooth both edges.
void CMLcdFuncAa::drawLine(int x1, int y1, int x2, int y2, unsigned long pattern, int mode) {
    const long e = expansion;
    long x = x1 * e;
    long y = y1 * e;
    const long dx = x2 * e - x;
    const long dy = y2 * e - y;
    const long sx = dx < 1 ? -1 : 1;
    const long sy = dy < 1 ? -1 : 1;
    const long ax = std::labs(dx);
    const long ay = std::labs(dy);
    auto level = [pattern](long i) { return ((pattern >> (i % 32)) & 1) ? 255 : 0; };
    if (ax == 0) {
        for (long i = 0; i <= ay; ++i, y += sy) {
            for (long k = 0; k < e; ++k) {
                setPointReal(x + k, y, level(i), mode);
            }
        }
    } else if (ay == 0) {
        // Only the columns on the real plane can change (fills draw many such rows).
        const Steps steps = stepsWithin(x, sx, ax, cmlcdpix->getRealWidth320());
        // i keeps counting from the line's start, so clipping does not shift the pattern: from x =
        // -5 going right, the first step is 5 and uses bit 5.
        for (long i = steps.first; i <= steps.last; ++i) {
            for (long k = 0; k < e; ++k) {
                setPointReal(x + i * sx, y + k, level(i), mode);
            }
        }
    } else if (ax > ay) {
        // err stays from -2 * ax up to below 0, so |err| / 2 / ax is a share of at most 1. It sets
        // the level of the near edge, and the far edge gets the rest of c. For ax = 4, ay = 1 and
        // c = 255 the near edge goes 127, 63, then 255 once y has stepped, while the far edge goes
        // 128, 192, 0.
        long err = -ax;
        for (long i = 0; i <= ax; ++i) {
            const int c = level(i);
            const int v = static_cast<int>(c * std::labs(err) / 2 / ax);
            setPointReal(x, y, v, mode);
            for (long k = 1; k < e; ++k) {
                setPointReal(x, y + k * sy, c, mode);
            }
            setPointReal(x, y + e * sy, c - v, mode);
            err += 2 * ay;
            if (err >= 0) {
                y += sy;
                err -= 2 * ax;
            }
            x += sx;
        }
    } else {
        // The same walk along y, with the thickness laid out along x. Exact diagonals come here
        // too: err is back at -ay after each step, so the edges stay at 127 and 128.
        long err = -ay;
        for (long i = 0; i <= ay; ++i) {
            const int c = level(i);
            const int v = static_cast<int>(c * std::labs(err) / 2 / ay);
            setPointReal(x, y, v, mode);
            for (long k = 1; k < e; ++k) {
                setPointReal(x + k * sx, y, c, mode);
            }
            setPointReal(x + e * sx, y, c - v, mode);
            err += 2 * ax;
            if (err >= 0) {
                x += sx;
                err -= 2 * ay;
            }
            y += sy;
        }
    }
}

void CMLcdFuncAa::drawEllipse(int cx, int cy, int rx, int ry, int mode) {
    const long e = expansion;
    // Only the centre and radii are scaled, so the outline is one real pixel thin instead of a
    // whole dot.
    walkEllipse(cx * e, cy * e, rx * e, ry * e,
                [this, mode](long x, long y) { setPointReal(x, y, 255, mode); });
}

void CMLcdFuncAa::drawStringSub(int x, int y, int cellWidth, int cellHeight, const char* text,
                                int fontFlag, int spacing, int mode, bool charsetFlag) {
    SDLcd* sdlcd = taviko ? taviko->getSDLcd() : nullptr;
    if (!sdlcd) {
        return;
    }
    if (!sdlcd->hasFontAa()) {
        CMLcdFuncDefault::drawStringSub(x, y, cellWidth, cellHeight, text, fontFlag, spacing, mode,
                                        charsetFlag);
        return;
    }
    if (mode < 0 || mode > 3) {
        return;
    }
    const int e = expansion;
    const int rows = cellHeight * e;
    const std::unique_ptr<SDLcdFont> font =
        sdlcd->createSDLcdFontAa(cellWidth * e, rows, fontFlag, spacing, charsetFlag);
    if (!font) {
        return;
    }
    int width = 0;
    unsigned char** levels = font->drawString(text, &width);
    if (!levels) {
        return;
    }
    const long rx = static_cast<long>(x) * e;
    const long ry = static_cast<long>(y) * e;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < width; ++j) {
            // Font levels are used as they are, 0 being background. The factor 4 turns text modes
            // 0 to 3 into replace, or, inverted replace and inverted or; mode 0 therefore also
            // overwrites the background of the cell.
            setPointReal(rx + j, ry + i, levels[i][j], mode * 4);
        }
    }
    font->freeBuffer(levels);
}

void CMLcdFuncAa::reverseRect(int x1, int y1, int x2, int y2) {
    const long e = expansion;
    // Corners may come in either order and both belong to the area. The + 1 below makes the end
    // exclusive: dots 2 to 4 at expansion 4 become real columns 8 up to, not including, 20.
    const long rx0 = std::max<long>(std::min(x1, x2) * e, 0);
    const long ry0 = std::max<long>(std::min(y1, y2) * e, 0);
    const long rx1 = std::min<long>((std::max(x1, x2) + 1L) * e, cmlcdpix->getRealWidth320());
    const long ry1 = std::min<long>((std::max(y1, y2) + 1L) * e, cmlcdpix->getRealHeight240());
    cmlcdpix->invertReal(rx0, ry0, rx1, ry1);
}

void CMLcdFuncAa::clearRect(int x1, int y1, int x2, int y2) {
    const long e = expansion;
    const long rx0 = std::max<long>(std::min(x1, x2) * e, 0);
    const long ry0 = std::max<long>(std::min(y1, y2) * e, 0);
    const long rx1 = std::min<long>((std::max(x1, x2) + 1L) * e, cmlcdpix->getRealWidth320());
    const long ry1 = std::min<long>((std::max(y1, y2) + 1L) * e, cmlcdpix->getRealHeight240());
    cmlcdpix->fillReal(rx0, ry0, rx1, ry1, 0);
}
