#pragma once

#include "lcd/lcdfunconlyshort.h"

// revend (11): 0, or -1 for no such region.
class LcdFuncRevend : public LcdFuncOnlyShort {
public:
    using LcdFuncOnlyShort::LcdFuncOnlyShort;

    int callLcdFunc() override;
};
