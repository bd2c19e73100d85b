#pragma once

#include "lcd/lcdfuncpoint.h"

// gv_aput (22, 63): header-less MMP bits (s16 width at 6, height at 8, bits at 10, mode at
// 14).
class LcdFuncGv_aput : public LcdFuncPoint {
public:
    using LcdFuncPoint::LcdFuncPoint;

    int callLcdFunc() override;
};
