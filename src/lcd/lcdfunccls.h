#pragma once

#include "lcd/lcdfunc.h"

// cls (2): the whole virtual screen off.
class LcdFuncCls : public LcdFunc {
public:
    using LcdFunc::LcdFunc;

    int callLcdFunc() override;
};
