/*
 * Drawing and showing are kept apart here: drawing writes goal levels to targetPlane and 0 or 1 to
 * dotPlane, and frame updates move shownPlane towards those goals. The region table decides for
 * each dot whether the goal is the drawn level, its inverse or 0. A precomputed table turns a step
 * into one lookup per pixel. Writes to targetPlane raise targetVersion, which lets the update skip
 * a screen that has come to rest; a new drawing method must raise it too, or its result may not
 * appear.
 */
#include "lcd/cmlcdpixdefault.h"

#include "base/serializer.h"

#include "base/require.h"
#include "lcd/blrvtable.h"
#include "lcd/lcdblrv.h"

#include <algorithm>
#include <cstring>

CMLcdPixDefault::CMLcdPixDefault(int expansion, int aiValue)
    : CMLcdPix(expansion), targetPlane(static_cast<size_t>(realWidth) * realHeight, 0),
      aiValue(aiValue) {
    // With a time of 0 or less the table stays empty, which updatePixel takes as the sign not to
    // step.
    if (aiValue > 0) {
        afterImageTable.resize(256 * 256);
        // Each entry is (target + previous * (aiValue - 1)) / aiValue, the quotient carried
        // from one target to the next rather than divided anew: a display is made on every
        // state load. The time comes from the configuration and may be as large as an int.
        for (int previous = 0; previous < 256; ++previous) {
            // For aiValue 4 and previous 100 the start is 300, so target 0 gives 75, target 4
            // gives 76 and target 255 gives 138. The product is formed as long long because 255
            // times a large int would overflow. Since the quotient is cut off, a rising level can
            // come to rest below its goal: 252 towards 255 stays at 252.
            const long long start = previous * (aiValue - 1LL);
            long long quotient = start / aiValue;
            long long remainder = start % aiValue;
            for (int target = 0; target < 256; ++target) {
                afterImageTable[previous * 256 + target] = static_cast<unsigned char>(quotient);
                if (++remainder == aiValue) {
                    ++quotient;
                    remainder = 0;
                }
            }
        }
    }
}

CMLcdPixDefault::~CMLcdPixDefault() = default;

void CMLcdPixDefault::pset(int x, int y, int color) {
    // Dots off the screen are dropped before color is checked, so the requirement below holds just
    // for dots that land.
    if (!isOnScreen(x, y)) {
        return;
    }
    velmoRequire(color == 0 || color == 1,
                 "lcd/cmlcdpixdefault: void CMLcdPixDefault::pset(int, int, int)",
                 "color == 0 || color == 1");
    dotPlane[y * screenWidth + x] = static_cast<unsigned char>(color);
    ++targetVersion;
    const unsigned char level = color ? 255 : 0;
    // The dot fills its whole block with 0 or 255: at expansion 3, dot (2, 1) covers real columns
    // 6 to 8 and rows 3 to 5.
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
    // As unsigned, a negative coordinate becomes a huge one, so one comparison per axis covers
    // both ends.
    if (static_cast<unsigned>(rx) >= static_cast<unsigned>(realWidth) ||
        static_cast<unsigned>(ry) >= static_cast<unsigned>(realHeight)) {
        return;
    }
    targetPlane[ry * realWidth + rx] = static_cast<unsigned char>(level);
    ++targetVersion;
    // The base version is named on purpose: the override would paint the dot's whole block with 0
    // or 255 and wipe out the level just stored. A level of 96 sets the dot, 95 clears it, and the
    // last pixel written in a block decides.
    CMLcdPix::pset(fromRealTable[rx], fromRealTable[ry], level > 95 ? 1 : 0);
}

int CMLcdPixDefault::pgetReal(int rx, int ry) const {
    if (static_cast<unsigned>(rx) >= static_cast<unsigned>(realWidth) ||
        static_cast<unsigned>(ry) >= static_cast<unsigned>(realHeight)) {
        return 0;
    }
    return targetPlane[ry * realWidth + rx];
}

void CMLcdPixDefault::fillReal(long rx0, long ry0, long rx1, long ry1, int level) {
    const RealRect r = clipReal(rx0, ry0, rx1, ry1);
    // An empty rectangle must leave here, since the lookups of x1 - 1 and y1 - 1 below could
    // otherwise index the tables at -1.
    if (r.empty()) {
        return;
    }
    for (int ry = r.y0; ry < r.y1; ++ry) {
        std::fill_n(&targetPlane[static_cast<size_t>(ry) * realWidth + r.x0], r.x1 - r.x0,
                    static_cast<unsigned char>(level));
    }
    ++targetVersion;
    // Every pixel inside holds the level, so every dot touched takes the same value.
    const int dx0 = fromRealTable[r.x0];
    // x1 is exclusive, so the last dot is that of pixel x1 - 1: at expansion 2, columns 3 to 5
    // touch dots 1 and 2.
    const int dx1 = fromRealTable[r.x1 - 1];
    for (int dy = fromRealTable[r.y0]; dy <= fromRealTable[r.y1 - 1]; ++dy) {
        std::fill_n(&dotPlane[dy * screenWidth + dx0], dx1 - dx0 + 1, level > 95 ? 1 : 0);
    }
}

void CMLcdPixDefault::invertReal(long rx0, long ry0, long rx1, long ry1) {
    const RealRect r = clipReal(rx0, ry0, rx1, ry1);
    if (r.empty()) {
        return;
    }
    for (int ry = r.y0; ry < r.y1; ++ry) {
        unsigned char* row = &targetPlane[static_cast<size_t>(ry) * realWidth];
        for (int rx = r.x0; rx < r.x1; ++rx) {
            row[rx] = static_cast<unsigned char>(255 - row[rx]);
        }
    }
    ++targetVersion;
    // The dots are derived from the new levels rather than flipped, because the threshold is not
    // in the middle: level 120 becomes 135, and both count as set.
    dotsFromLastPixels(r);
}

// Needs a non-empty rectangle. At expansion 4, with columns 2 to 6 inside (x1 is 7), dot 0 is read
// from column 3, the end of its block, and dot 1 from column 6, where the rectangle cuts the block
// short.
void CMLcdPixDefault::dotsFromLastPixels(const RealRect& r) {
    const int dy0 = fromRealTable[r.y0];
    const int dy1 = fromRealTable[r.y1 - 1];
    const int dx0 = fromRealTable[r.x0];
    const int dx1 = fromRealTable[r.x1 - 1];
    for (int dy = dy0; dy <= dy1; ++dy) {
        const int ry = std::min(toRealTable[dy] + expansion, r.y1) - 1;
        for (int dx = dx0; dx <= dx1; ++dx) {
            const int rx = std::min(toRealTable[dx] + expansion, r.x1) - 1;
            dotPlane[dy * screenWidth + dx] =
                targetPlane[static_cast<size_t>(ry) * realWidth + rx] > 95 ? 1 : 0;
        }
    }
}

namespace {

// Stores level in s; diff collects the bits that changed.
inline void put(unsigned char& s, unsigned char level, unsigned& diff) {
    // The exclusive or is 0 for an equal level, so diff is still 0 after a whole region exactly
    // when no level changed.
    diff |= static_cast<unsigned>(s ^ level);
    s = level;
}

// One pixel off the planes: its goal is 0. Without a table the step jumps to the goal.
inline void step(unsigned char& s, unsigned char t, int status, const unsigned char* table,
                 unsigned& diff) {
    if (!table) {
        put(s,
            status == PixelInvert ? static_cast<unsigned char>(255 - t)
            : status == PixelOn   ? t
                                  : 0,
            diff);
        return;
    }
    switch (status) {
    case PixelOn:
        put(s, table[s * 256 + t], diff);
        break;
    case PixelOff:
        put(s, table[s * 256], diff);
        break;
    case PixelInvert:
        put(s, table[s * 256 + 255 - t], diff);
        break;
    default:
        break;
    }
}

} // namespace

bool CMLcdPixDefault::stepUnlessSettled(int x, int y, UpdateRegion region, const BlRvTable& regions,
                                        const unsigned char* table) {
    // The record holds neither the shown levels nor the table. Code that replaces the shown levels
    // must therefore clear settled or raise targetVersion, and callers must keep to one table per
    // store.
    const StepInputs inputs{x, y, region, &regions, regions.getVersion(), targetVersion};
    if (settled && inputs == lastStep) {
        return false;
    }
    const bool changed = stepRegion(x, y, region, regions, table);
    // Rest means that a full step changed nothing, not that the goals were reached, as rounding
    // can stop a level short of its goal.
    settled = !changed;
    lastStep = inputs;
    return changed;
}

bool CMLcdPixDefault::stepRegion(int x, int y, UpdateRegion region, const BlRvTable& regions,
                                 const unsigned char* table) {
    unsigned diff = 0;
    // Origins come from device memory unchecked; multiply rather than look up.
    const long rx0 = static_cast<long>(x) * expansion;
    const long ry0 = static_cast<long>(y) * expansion;
    const int w = region == UpdatePart ? getRealWidth102() : realWidth;
    const int h = region == UpdatePart ? getRealHeight64() : realHeight;
    for (int i = 0; i < h; ++i) {
        // Shown rows and columns count from the window's corner, drawn ones from the plane's. At
        // expansion 2 with origin x 10, shown column 0 takes drawn column 20.
        unsigned char* shown = &shownPlane[i * realWidth];
        const long ry = ry0 + i;
        // Rows above or below the plane fade to 0 instead of keeping what an earlier origin left
        // there.
        if (ry < 0 || ry >= realHeight) {
            for (int j = 0; j < w; ++j) {
                step(shown[j], 0, PixelOn, table, diff);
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
            step(shown[j], 0, PixelOn, table, diff);
        }
        // Columns on the plane, in runs of dots that share one status entry (usually all).
        while (j < w && rx0 + j < realWidth) {
            const int rx = static_cast<int>(rx0 + j);
            int dx = fromRealTable[rx];
            const uint8_t entry = statusRow[dx];
            // Stopping at lastDot keeps the scan inside both the status row and the region.
            while (dx < lastDot && statusRow[dx + 1] == entry) {
                ++dx;
            }
            // The run ends with the block of dot dx or with the region, whichever comes first. At
            // expansion 2 and origin x 300, the 204 columns of the window start at 600, so n is 40
            // and the other 164 are stepped towards 0 below. It is at least 1, so the loop moves
            // on.
            const int n = std::min(toRealTable[dx] + expansion - rx, w - j);
            unsigned char* s = shown + j;
            const unsigned char* t = target + rx;
            switch (regions.valueOf(entry)) {
            case PixelOn:
                // A level at its goal stays there; most of a still screen is.
                if (std::memcmp(s, t, static_cast<size_t>(n)) == 0) {
                    break;
                }
                if (table) {
                    for (int k = 0; k < n; ++k) {
                        put(s[k], table[s[k] * 256 + t[k]], diff);
                    }
                } else {
                    for (int k = 0; k < n; ++k) {
                        put(s[k], t[k], diff);
                    }
                }
                break;
            case PixelOff:
                // Comparing the run with itself shifted by one byte shows that each byte equals
                // the next, so a first byte of 0 means the whole run is 0. A run of one compares
                // no bytes.
                if (s[0] == 0 && std::memcmp(s, s + 1, static_cast<size_t>(n - 1)) == 0) {
                    break; // already dark
                }
                if (table) {
                    for (int k = 0; k < n; ++k) {
                        put(s[k], table[s[k] * 256], diff);
                    }
                } else {
                    for (int k = 0; k < n; ++k) {
                        put(s[k], 0, diff);
                    }
                }
                break;
            case PixelInvert:
                if (table) {
                    for (int k = 0; k < n; ++k) {
                        // The goal is 255 - t, so the index stays within the 256 entries for the
                        // level s[k].
                        put(s[k], table[s[k] * 256 + 255 - t[k]], diff);
                    }
                } else {
                    for (int k = 0; k < n; ++k) {
                        put(s[k], static_cast<unsigned char>(255 - t[k]), diff);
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
            step(shown[j], 0, PixelOn, table, diff);
        }
    }
    return diff != 0;
}

bool CMLcdPixDefault::updatePixel(int x, int y, UpdateRegion region, const BlRvTable& regions) {
    if (afterImageTable.empty()) {
        return false; // no after-image time: only the no-after-image store steps
    }
    return stepUnlessSettled(x, y, region, regions, afterImageTable.data());
}

void CMLcdPixDefault::serialize(Serializer& s) {
    CMLcdPix::serialize(s);
    s.sparseBytes(targetPlane.data(), targetPlane.size());
    if (s.isLoading()) {
        // The next update looks at every dot again.
        ++targetVersion;
        // The loaded shown levels need not be where the last step left them, so its finding of
        // rest no longer holds.
        settled = false;
    }
}
