#pragma once

#include "lcd/cmlcdfuncdefault.h"

// Drawing at the host's real resolution with levels 0..255: smooth slanted lines and
// anti-aliased text. Dot operations and MMP transfer still draw whole dots.
class CMLcdFuncAa : public CMLcdFuncDefault {
public:
    CMLcdFuncAa(LcdMachine* taviko, int expansion, bool afterImage, int aiValue);
    ~CMLcdFuncAa() override;

    unsigned char* getPixelArray(int x, int y) override;
    void drawLine(int x1, int y1, int x2, int y2, unsigned char pattern, int mode) override;
    void drawLine(int x1, int y1, int x2, int y2, unsigned long pattern, int mode) override;
    void drawEllipse(int cx, int cy, int rx, int ry, int mode) override;
    void drawStringSub(int x, int y, int cellWidth, int cellHeight, const char* text, int fontFlag,
                       int spacing, int mode, bool charsetFlag) override;
    void reverseRect(int x1, int y1, int x2, int y2) override;
    void clearRect(int x1, int y1, int x2, int y2) override;

    // Real-pixel modes on levels: 0 L, 1 O xor L, 2 and 4 min(L + 2O, 255), 3 O and L, 8 255 - L,
    // 12 min(O + 255 - L, 255); any other mode draws nothing.
    void setPointReal(long rx, long ry, int level, int mode);
};
