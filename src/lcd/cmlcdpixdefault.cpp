#include "lcd/cmlcdpixdefault.h"

#include "lcd/blrvtable.h"
#include "lcd/lcdblrv.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

CMLcdPixDefault::CMLcdPixDefault(int expansion, int aiValue)
    : CMLcdPix(expansion), targetPlane(static_cast<size_t>(realWidth) * realHeight, 0),
      aiValue(aiValue) {
    if (aiValue > 0) {
        afterImageTable.resize(256 * 256);
        for (int previous = 0; previous < 256; ++previous) {
            for (int target = 0; target < 256; ++target) {
                // The time comes from the configuration and may be as large as an int.
                afterImageTable[previous * 256 + target] =
                    static_cast<unsigned char>((target + previous * (aiValue - 1LL)) / aiValue);
            }
        }
    }
}

CMLcdPixDefault::~CMLcdPixDefault() = default;

void CMLcdPixDefault::pset(int x, int y, int color) {
    if (!isOnScreen(x, y)) {
        return;
    }
    if (color != 0 && color != 1) {
        std::fprintf(stderr, "lcd/cmlcdpixdefault: void CMLcdPixDefault::pset(int, int, int): "
                             "Assertion `color == 0 || color == 1' failed.\n");
        std::abort();
    }
    dotPlane[y * screenWidth + x] = static_cast<unsigned char>(color);
    const unsigned char level = color ? 255 : 0;
    const int rx = toRealTable[x];
    const int ry = toRealTable[y];
    for (int i = 0; i < expansion; ++i) {
        unsigned char* row = &targetPlane[(ry + i) * realWidth + rx];
        for (int j = 0; j < expansion; ++j) {
            row[j] = level;
        }
    }
}

void CMLcdPixDefault::psetReal(int rx, int ry, int level) {
    if (static_cast<unsigned>(rx) >= static_cast<unsigned>(realWidth) ||
        static_cast<unsigned>(ry) >= static_cast<unsigned>(realHeight)) {
        return;
    }
    targetPlane[ry * realWidth + rx] = static_cast<unsigned char>(level);
    CMLcdPix::pset(fromRealTable[rx], fromRealTable[ry], level > 95 ? 1 : 0);
}

int CMLcdPixDefault::pgetReal(int rx, int ry) const {
    if (static_cast<unsigned>(rx) >= static_cast<unsigned>(realWidth) ||
        static_cast<unsigned>(ry) >= static_cast<unsigned>(realHeight)) {
        return 0;
    }
    return targetPlane[ry * realWidth + rx];
}

namespace {

// One pixel off the planes: its goal is 0. Without a table the step jumps to the goal.
inline void step(unsigned char& s, unsigned char t, int status, const unsigned char* table) {
    if (!table) {
        s = status == PixelInvert ? static_cast<unsigned char>(255 - t) : status == PixelOn ? t : 0;
        return;
    }
    switch (status) {
    case PixelOn:
        s = table[s * 256 + t];
        break;
    case PixelOff:
        s = table[s * 256];
        break;
    case PixelInvert:
        s = table[s * 256 + 255 - t];
        break;
    default:
        break;
    }
}

} // namespace

void CMLcdPixDefault::stepRegion(int x, int y, UpdateRegion region, const BlRvTable& regions,
                                 const unsigned char* table) {
    // Origins come from device memory unchecked; multiply rather than look up.
    const long rx0 = static_cast<long>(x) * expansion;
    const long ry0 = static_cast<long>(y) * expansion;
    const int w = region == UpdatePart ? getRealWidth102() : realWidth;
    const int h = region == UpdatePart ? getRealHeight64() : realHeight;
    for (int i = 0; i < h; ++i) {
        unsigned char* shown = &shownPlane[i * realWidth];
        const long ry = ry0 + i;
        if (ry < 0 || ry >= realHeight) {
            for (int j = 0; j < w; ++j) {
                step(shown[j], 0, PixelOn, table);
            }
            continue;
        }
        const unsigned char* target = &targetPlane[ry * realWidth];
        const uint8_t* statusRow = regions.row(fromRealTable[ry]);
        // The dot of the last column of the region that lies on the plane.
        const int lastDot = fromRealTable[std::clamp<long>(rx0 + w, 1, realWidth) - 1];
        int j = 0;
        // Columns left of the plane.
        for (; j < w && rx0 + j < 0; ++j) {
            step(shown[j], 0, PixelOn, table);
        }
        // Columns on the plane, in runs of dots that share one status entry (usually all).
        while (j < w && rx0 + j < realWidth) {
            const int rx = static_cast<int>(rx0 + j);
            int dx = fromRealTable[rx];
            const uint8_t entry = statusRow[dx];
            while (dx < lastDot && statusRow[dx + 1] == entry) {
                ++dx;
            }
            const int n = std::min(toRealTable[dx] + expansion - rx, w - j);
            unsigned char* s = shown + j;
            const unsigned char* t = target + rx;
            switch (regions.valueOf(entry)) {
            case PixelOn:
                if (table) {
                    for (int k = 0; k < n; ++k) {
                        s[k] = table[s[k] * 256 + t[k]];
                    }
                } else {
                    std::copy_n(t, n, s);
                }
                break;
            case PixelOff:
                if (table) {
                    for (int k = 0; k < n; ++k) {
                        s[k] = table[s[k] * 256];
                    }
                } else {
                    std::fill_n(s, n, 0);
                }
                break;
            case PixelInvert:
                if (table) {
                    for (int k = 0; k < n; ++k) {
                        s[k] = table[s[k] * 256 + 255 - t[k]];
                    }
                } else {
                    for (int k = 0; k < n; ++k) {
                        s[k] = static_cast<unsigned char>(255 - t[k]);
                    }
                }
                break;
            default:
                break;
            }
            j += n;
        }
        // Columns right of the plane.
        for (; j < w; ++j) {
            step(shown[j], 0, PixelOn, table);
        }
    }
}

void CMLcdPixDefault::updatePixel(int x, int y, UpdateRegion region, const BlRvTable& regions) {
    if (afterImageTable.empty()) {
        return; // no after-image time: only the no-after-image store steps
    }
    stepRegion(x, y, region, regions, afterImageTable.data());
}
