/*
 * Forwards the block's two corners to clearRect and always returns 0.
 */
#include "lcd/lcdfuncgv_clear.h"

#include "lcd/cmlcd.h"

int LcdFuncGv_clear::callLcdFunc() {
    cmlcd->getCMLcdFunc()->clearRect(getX1(), getY1(), getX2(), getY2());
    return 0;
}
