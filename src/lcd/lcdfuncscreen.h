#pragma once

#include "lcd/lcdfunc.h"

// screen (0): nothing to do.
class LcdFuncScreen : public LcdFunc {
public:
    using LcdFunc::LcdFunc;

    int callLcdFunc() override;
};
