#pragma once

#include "lcd/lcdfuncpoint.h"

// gv_sput (21, 62): one character, code at 6, mode at 8: an external character's 12 x 12
// glyph, or else the code's two bytes as text in a 6 x 12 cell.
class LcdFuncGv_sput : public LcdFuncPoint {
public:
    using LcdFuncPoint::LcdFuncPoint;

    int callLcdFunc() override;
};
