/*
 * Forwards the block's ellipse to the display and returns 0 whether or not it drew.
 */
#include "lcd/lcdfuncgv_circle.h"

#include "lcd/cmlcd.h"

int LcdFuncGv_circle::callLcdFunc() {
    const int flags = s16(18);
    if ((flags & 0x10) == 0) {
        cmlcd->getCMLcdFunc()->drawEllipse(getX(), getY(), s16(6), s16(8), flags);
    }
    return 0;
}
