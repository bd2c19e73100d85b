/*
 * Forwards the block's two corners to reverseRect and always returns 0.
 */
#include "lcd/lcdfuncgv_reverse.h"

#include "lcd/cmlcd.h"

int LcdFuncGv_reverse::callLcdFunc() {
    cmlcd->getCMLcdFunc()->reverseRect(getX1(), getY1(), getX2(), getY2());
    return 0;
}
