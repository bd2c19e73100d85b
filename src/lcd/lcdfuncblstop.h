#pragma once

#include "lcd/lcdfunconlyshort.h"

// blstop (14): 0, or -1 for no such region.
class LcdFuncBlstop : public LcdFuncOnlyShort {
public:
    using LcdFuncOnlyShort::LcdFuncOnlyShort;

    int callLcdFunc() override;
};
