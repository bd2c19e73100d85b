#pragma once

#include "lcd/lcdfuncpoint.h"

// gv_pset (27, 68): one dot. The word at 2 gives x and also the mode (bits 0-1) and the dot
// value (bit 2).
class LcdFuncGv_pset : public LcdFuncPoint {
public:
    using LcdFuncPoint::LcdFuncPoint;

    int callLcdFunc() override;
};
