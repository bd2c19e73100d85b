#pragma once

#include "lcd/lcdfunc.h"

// A service whose block holds a rectangle: s16 x1, y1, x2, y2 at offsets 2, 4, 6, 8.
class LcdFuncRect : public LcdFunc {
public:
    using LcdFunc::LcdFunc;

protected:
    int getX1() const { return s16(2); }
    int getY1() const { return s16(4); }
    int getX2() const { return s16(6); }
    int getY2() const { return s16(8); }
};
