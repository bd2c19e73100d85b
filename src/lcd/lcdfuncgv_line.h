#pragma once

#include "lcd/lcdfuncrect.h"

// gv_line (24, 65): a line with the mode at 10 and the pattern byte at 12.
class LcdFuncGv_line : public LcdFuncRect {
public:
    using LcdFuncRect::LcdFuncRect;

    int callLcdFunc() override;
};
