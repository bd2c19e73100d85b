#pragma once

#include "lcd/lcdfuncrect.h"

// gv_clear (32, 74): every dot of the rectangle off.
class LcdFuncGv_clear : public LcdFuncRect {
public:
    using LcdFuncRect::LcdFuncRect;

    int callLcdFunc() override;
};
