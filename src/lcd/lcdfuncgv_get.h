#pragma once

#include "lcd/lcdfuncrect.h"

// gv_get (29, 70): the rectangle as an MMP image into the buffer at 10.
class LcdFuncGv_get : public LcdFuncRect {
public:
    using LcdFuncRect::LcdFuncRect;

    int callLcdFunc() override;
};
