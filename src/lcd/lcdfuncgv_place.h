#pragma once

#include "lcd/lcdfuncpoint.h"

class TavAddress;

// gv_place (60): moves the window origin; 0xFFFFFF (nothing changes) for an origin off the
// virtual screen.
class LcdFuncGv_place : public LcdFuncPoint {
public:
    LcdFuncGv_place(const MemoryForInside* param, CMLcd* cmlcd, TavAddress* systemAddress)
        : LcdFuncPoint(param, cmlcd), systemAddress(systemAddress) {}

    int callLcdFunc() override;

private:
    TavAddress* systemAddress;
};
