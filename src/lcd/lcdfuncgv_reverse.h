#pragma once

#include "lcd/lcdfuncrect.h"

// gv_reverse (31, 73): every dot of the rectangle inverted.
class LcdFuncGv_reverse : public LcdFuncRect {
public:
    using LcdFuncRect::LcdFuncRect;

    int callLcdFunc() override;
};
