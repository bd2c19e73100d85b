#pragma once

#include "lcd/lcdfuncrect.h"

// blink (13): a new blinking region with the attribute byte at 10; its number or 0xFFFF.
class LcdFuncBlink : public LcdFuncRect {
public:
    using LcdFuncRect::LcdFuncRect;

    int callLcdFunc() override;
};
