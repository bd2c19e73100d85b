#pragma once

#include "lcd/lcdfunconlyshort.h"

// revstop (10): 0, or -1 for no such region.
class LcdFuncRevstop : public LcdFuncOnlyShort {
public:
    using LcdFuncOnlyShort::LcdFuncOnlyShort;

    int callLcdFunc() override;
};
