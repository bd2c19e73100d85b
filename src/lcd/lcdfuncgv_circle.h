#pragma once

#include "lcd/lcdfuncpoint.h"

// gv_circle (26, 67): an ellipse with radii at 6 and 8; the flags word at 18 is the mode, and
// its bit 4 suppresses the drawing.
class LcdFuncGv_circle : public LcdFuncPoint {
public:
    using LcdFuncPoint::LcdFuncPoint;

    int callLcdFunc() override;
};
