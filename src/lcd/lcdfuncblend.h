#pragma once

#include "lcd/lcdfunconlyshort.h"

// blend (16): 0, or -1 for no such region.
class LcdFuncBlend : public LcdFuncOnlyShort {
public:
    using LcdFuncOnlyShort::LcdFuncOnlyShort;

    int callLcdFunc() override;
};
