#pragma once

#include "lcd/lcdfuncrect.h"

// getbufsiz (7): the MMP size of the rectangle's image.
class LcdFuncGetbufsiz : public LcdFuncRect {
public:
    using LcdFuncRect::LcdFuncRect;

    int callLcdFunc() override;
};
