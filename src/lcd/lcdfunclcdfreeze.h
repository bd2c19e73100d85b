#pragma once

#include "lcd/lcdfunconlyshort.h"

// lcdfreeze (17): reads its argument and does nothing.
class LcdFuncLcdfreeze : public LcdFuncOnlyShort {
public:
    using LcdFuncOnlyShort::LcdFuncOnlyShort;

    int callLcdFunc() override;
};
