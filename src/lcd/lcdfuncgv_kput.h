#pragma once

#include "lcd/lcdfuncmoji.h"
#include "lcd/lcdfuncpoint.h"

// gv_kput (20, 61): text at the address at 6 in the font at 10 with the spacing at 12 and the
// text mode at 14. 0, or 1 for a font above 60.
class LcdFuncGv_kput : public LcdFuncPoint {
public:
    static constexpr int fontCount = 61;
    // Cell of one single-byte character (width, height) by font number; 0 x 0 draws nothing.
    static const unsigned char font_size[fontCount][2];

    using LcdFuncPoint::LcdFuncPoint;

    int callLcdFunc() override;

protected:
    // explicitCharset: take the character-set flag from the block (offset 16).
    int put(bool explicitCharset);

    LcdFuncMoji moji;
};
