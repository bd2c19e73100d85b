/*
 * Clears from (0, 0) to (319, 239), both corners included.
 */
#include "lcd/lcdfunccls.h"

#include "lcd/cmlcd.h"

int LcdFuncCls::callLcdFunc() {
    cmlcd->getCMLcdFunc()->clearRect(0, 0, 319, 239);
    return 0;
}
