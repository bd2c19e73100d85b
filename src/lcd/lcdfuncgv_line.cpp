/*
 * Hands both end points to drawLine, followed by the pattern byte and then the mode.
 */
#include "lcd/lcdfuncgv_line.h"

#include "lcd/cmlcd.h"

int LcdFuncGv_line::callLcdFunc() {
    cmlcd->getCMLcdFunc()->drawLine(getX1(), getY1(), getX2(), getY2(),
                                    static_cast<unsigned char>(byte(12)), u16(10));
    return 0;
}
