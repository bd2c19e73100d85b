#pragma once

#include "lcd/lcdfunc.h"

// A service whose block starts with a point: s16 x, y at offsets 2 and 4.
class LcdFuncPoint : public LcdFunc {
public:
    using LcdFunc::LcdFunc;

protected:
    int getX() const { return s16(2); }
    int getY() const { return s16(4); }
};
