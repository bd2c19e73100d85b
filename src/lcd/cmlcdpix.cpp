/*
 * Keeps the display's content at two sizes: one byte per dot for the device, and expansion x
 * expansion levels per dot for the host. Work on real pixels goes through the virtual psetReal and
 * pgetReal, so a derived store decides where drawn levels live, while the clipping and resampling
 * here stay the same. When the expansion changes, a new store is built and setPreviousPix fills it
 * from the old one.
 */
#include "lcd/cmlcdpix.h"

#include "base/serializer.h"

#include <algorithm>
#include <cmath>

// The tables and sizes use the member, raised to at least 1, not the raw argument. At expansion 3,
// realWidth is 960, real column 5 maps to dot 1 and dot 1 starts at real column 3.
CMLcdPix::CMLcdPix(int expansion)
    : expansion(std::max(expansion, 1)), realWidth(screenWidth * this->expansion),
      realHeight(screenHeight * this->expansion), dotPlane(screenWidth * screenHeight, 0),
      shownPlane(static_cast<size_t>(realWidth) * realHeight, 0), fromRealTable(realWidth),
      toRealTable(screenWidth) {
    for (int i = 0; i < realWidth; ++i) {
        fromRealTable[i] = i / this->expansion;
    }
    for (int i = 0; i < screenWidth; ++i) {
        toRealTable[i] = i * this->expansion;
    }
}

CMLcdPix::~CMLcdPix() = default;

void CMLcdPix::pset(int x, int y, int color) {
    if (isOnScreen(x, y)) {
        dotPlane[y * screenWidth + x] = static_cast<unsigned char>(color);
    }
}

int CMLcdPix::pget(int x, int y) const {
    return isOnScreen(x, y) ? dotPlane[y * screenWidth + x] : 0;
}

// Both ends are clamped while still long, so the narrowing to int loses nothing. A span wholly
// outside collapses to an empty one: at expansion 1, 330 to 400 becomes 320 to 320.
CMLcdPix::RealRect CMLcdPix::clipReal(long rx0, long ry0, long rx1, long ry1) const {
    return {static_cast<int>(std::clamp<long>(rx0, 0, realWidth)),
            static_cast<int>(std::clamp<long>(ry0, 0, realHeight)),
            static_cast<int>(std::clamp<long>(rx1, 0, realWidth)),
            static_cast<int>(std::clamp<long>(ry1, 0, realHeight))};
}

void CMLcdPix::fillReal(long rx0, long ry0, long rx1, long ry1, int level) {
    const RealRect r = clipReal(rx0, ry0, rx1, ry1);
    for (int ry = r.y0; ry < r.y1; ++ry) {
        for (int rx = r.x0; rx < r.x1; ++rx) {
            psetReal(rx, ry, level);
        }
    }
}

void CMLcdPix::invertReal(long rx0, long ry0, long rx1, long ry1) {
    const RealRect r = clipReal(rx0, ry0, rx1, ry1);
    for (int ry = r.y0; ry < r.y1; ++ry) {
        for (int rx = r.x0; rx < r.x1; ++rx) {
            psetReal(rx, ry, 255 - pgetReal(rx, ry));
        }
    }
}

void CMLcdPix::setPreviousPix(const CMLcdPix* previous) {
    dotPlane = previous->dotPlane;
    const int ePrev = previous->expansion;
    if (ePrev == expansion) {
        for (int ry = 0; ry < realHeight; ++ry) {
            for (int rx = 0; rx < realWidth; ++rx) {
                psetReal(rx, ry, previous->pgetReal(rx, ry));
            }
        }
    } else if (expansion > ePrev) {
        // Enlarging: bilinear interpolation; beyond the source edge the level is 0.
        const double ratio = static_cast<double>(ePrev) / expansion;
        // From expansion 1 to 2 the ratio is 0.5, so column 1 reads at 0.5 and mixes source
        // columns 0 and 1 half and half: levels 0 and 255 give 127 in row 0.
        double sy = 0.0;
        for (int y = 0; y < realHeight; ++y, sy += ratio) {
            const int iy = static_cast<int>(sy);
            const double fy = sy - iy;
            double sx = 0.0;
            for (int x = 0; x < realWidth; ++x, sx += ratio) {
                const int ix = static_cast<int>(sx);
                const double fx = sx - ix;
                const double level = previous->pgetReal(ix, iy) * (1 - fx) * (1 - fy) +
                                     previous->pgetReal(ix + 1, iy) * fx * (1 - fy) +
                                     previous->pgetReal(ix, iy + 1) * (1 - fx) * fy +
                                     previous->pgetReal(ix + 1, iy + 1) * fx * fy;
                psetReal(x, y, static_cast<int>(level) & 0xFF);
            }
        }
    } else {
        // Shrinking: each destination pixel averages the source area it covers.
        const double ratio = static_cast<double>(ePrev) / expansion;
        const double unit = 1.0 / ratio;
        // The share of destination pixel d that source pixel s covers, less what overhangs on the
        // left or right. A source pixel is narrower than a destination pixel here, so it cannot
        // overhang both sides. From 3 to 2, pixel 0 takes 2/3 of source 0 and 1/3 of source 1.
        auto weight = [ratio, unit](int s, int d) {
            double w = unit;
            if (s / ratio < d) {
                w -= d - s / ratio;
            } else if ((s + 1) / ratio > d + 1) {
                w -= (s + 1) / ratio - (d + 1);
            }
            return w;
        };
        for (int y = 0; y < realHeight; ++y) {
            const int syBegin = static_cast<int>(std::floor(y * ratio));
            // The end is exclusive. Where the area ends exactly on a source edge, one extra pixel
            // is visited, with a weight of about 0.
            const int syEnd = static_cast<int>(std::floor((y + 1) * ratio + 1));
            for (int x = 0; x < realWidth; ++x) {
                const int sxBegin = static_cast<int>(std::floor(x * ratio));
                const int sxEnd = static_cast<int>(std::floor((x + 1) * ratio + 1));
                double sum = 0.0;
                for (int sy = syBegin; sy < syEnd; ++sy) {
                    const double wy = weight(sy, y);
                    for (int sx = sxBegin; sx < sxEnd; ++sx) {
                        sum += previous->pgetReal(sx, sy) * weight(sx, x) * wy;
                    }
                }
                psetReal(x, y, static_cast<int>(sum) & 0xFF);
            }
        }
    }
    // psetReal above re-derived each dot from the last pixel of its block; the device must see
    // the same dots whatever the host's expansion.
    dotPlane = previous->dotPlane;
    // The host's picture starts dark again and is rebuilt by the following frame updates.
    std::fill(shownPlane.begin(), shownPlane.end(), 0);
}

void CMLcdPix::serialize(Serializer& s) {
    // The shown plane's size grows with the square of the expansion, 76800 bytes at 1 and 307200
    // at 2, so loading needs a store of the expansion that saved.
    s.sparseBytes(dotPlane.data(), dotPlane.size());
    s.sparseBytes(shownPlane.data(), shownPlane.size());
}
