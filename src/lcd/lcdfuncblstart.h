#pragma once

#include "lcd/lcdfunconlyshort.h"

// blstart (15): 0, or -1 for no such region.
class LcdFuncBlstart : public LcdFuncOnlyShort {
public:
    using LcdFuncOnlyShort::LcdFuncOnlyShort;

    int callLcdFunc() override;
};
