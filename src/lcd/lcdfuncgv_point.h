#pragma once

#include "lcd/lcdfuncpoint.h"

// gv_point (28, 69): the dot, 0 off the screen.
class LcdFuncGv_point : public LcdFuncPoint {
public:
    using LcdFuncPoint::LcdFuncPoint;

    int callLcdFunc() override;
};
