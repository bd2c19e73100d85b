#pragma once

#include "lcd/cmlcdfunc.h"

// Drawing at dot resolution.
class CMLcdFuncDefault : public CMLcdFunc {
public:
    // Creates a store with the after-image time when afterImage is on, one without otherwise.
    CMLcdFuncDefault(LcdMachine* taviko, int expansion, bool afterImage, int aiValue);
    ~CMLcdFuncDefault() override;

    unsigned char* getPixelArray(int x, int y) override;
    void drawLine(int x1, int y1, int x2, int y2, unsigned char pattern, int mode) override;
    void drawLine(int x1, int y1, int x2, int y2, unsigned long pattern, int mode) override;
    void drawRect(int x1, int y1, int x2, int y2, unsigned char pattern, int mode) override;
    void fillRect(int x1, int y1, int x2, int y2, unsigned long pattern, int mode) override;
    void drawEllipse(int cx, int cy, int rx, int ry, int mode) override;
    void drawStringSub(int x, int y, int cellWidth, int cellHeight, const char* text, int fontFlag,
                       int spacing, int mode, bool charsetFlag) override;
    void reverseRect(int x1, int y1, int x2, int y2) override;
    void clearRect(int x1, int y1, int x2, int y2) override;

protected:
    // The byte repeated into all four bytes of a line pattern.
    static unsigned long repeatPattern(unsigned char pattern);
    // The steps i = 0..count of a walk start + i * step (step +1 or -1) that land in [0, limit),
    // as first..last; first > last when none does. Rows and fills only walk these.
    struct Steps {
        long first;
        long last;
    };
    static Steps stepsWithin(long start, long step, long count, long limit);
    // Midpoint ellipse on the larger radius with the other axis scaled; plot(x, y) per point.
    template <typename Plot> static void walkEllipse(long cx, long cy, long rx, long ry, Plot plot);
};

template <typename Plot>
void CMLcdFuncDefault::walkEllipse(long cx, long cy, long rx, long ry, Plot plot) {
    // A zero divisor (radii 0 and 0, or 0 and negative) scales to the centre line.
    auto scale = [](long long a, long divisor) { return divisor ? a / divisor : 0; };
    const bool xMajor = rx > ry;
    const long big = xMajor ? rx : ry;
    const long small = xMajor ? ry : rx;
    long r = big;
    long u = 0;
    long d = big;
    long long a = static_cast<long long>(big) * small;
    long long b = 0;
    if (r < 0) {
        return;
    }
    while (r >= u) {
        const long p = static_cast<long>(scale(a, big));
        const long q = static_cast<long>(scale(b, big));
        if (xMajor) {
            plot(cx + r, cy + q);
            plot(cx + r, cy - q);
            plot(cx - r, cy + q);
            plot(cx - r, cy - q);
            plot(cx + u, cy + p);
            plot(cx + u, cy - p);
            plot(cx - u, cy + p);
            plot(cx - u, cy - p);
        } else {
            plot(cx + p, cy + u);
            plot(cx + p, cy - u);
            plot(cx - p, cy + u);
            plot(cx - p, cy - u);
            plot(cx + q, cy + r);
            plot(cx + q, cy - r);
            plot(cx - q, cy + r);
            plot(cx - q, cy - r);
        }
        d = d + 1 - 2 * u;
        u += 1;
        b += small;
        if (d < 0) {
            r -= 1;
            d += 2 * r;
            a -= small;
        }
    }
}
