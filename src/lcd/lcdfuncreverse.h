#pragma once

#include "lcd/lcdfuncrect.h"

// reverse (8): a new reversed region; its number or 0xFFFF.
class LcdFuncReverse : public LcdFuncRect {
public:
    using LcdFuncRect::LcdFuncRect;

    int callLcdFunc() override;
};
