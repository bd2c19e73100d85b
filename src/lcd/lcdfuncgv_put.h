#pragma once

#include "lcd/lcdfuncpoint.h"

// gv_put (30, 71): the MMP image at the address at 6 (device RAM or a ROM image) with the mode
// at 10. An address that is neither is logged and draws nothing.
class LcdFuncGv_put : public LcdFuncPoint {
public:
    using LcdFuncPoint::LcdFuncPoint;

    int callLcdFunc() override;
};
