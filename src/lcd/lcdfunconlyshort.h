#pragma once

#include "lcd/lcdfunc.h"

// A service whose block holds one s16 at offset 2 (a region number and the like).
class LcdFuncOnlyShort : public LcdFunc {
public:
    using LcdFunc::LcdFunc;

protected:
    int getShort() const { return s16(2); }
};
