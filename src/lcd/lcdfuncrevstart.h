#pragma once

#include "lcd/lcdfunconlyshort.h"

// revstart (9): 0, or -1 for no such region.
class LcdFuncRevstart : public LcdFuncOnlyShort {
public:
    using LcdFuncOnlyShort::LcdFuncOnlyShort;

    int callLcdFunc() override;
};
