#pragma once

#include "lcd/lcdfuncgv_kput.h"

// gv_kput2 (161): gv_kput with the character-set flag at 16 instead of the configured one.
class LcdFuncGv_kput2 : public LcdFuncGv_kput {
public:
    using LcdFuncGv_kput::LcdFuncGv_kput;

    int callLcdFunc() override;
};
