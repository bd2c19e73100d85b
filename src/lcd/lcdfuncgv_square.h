#pragma once

#include "lcd/lcdfuncrect.h"

// gv_square (25, 66): options at 10 (bits 0-1 mode, bit 3 fill); a 32-bit fill pattern or an
// outline pattern byte at 12.
class LcdFuncGv_square : public LcdFuncRect {
public:
    using LcdFuncRect::LcdFuncRect;

    int callLcdFunc() override;
};
