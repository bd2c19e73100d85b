/*
 * Draws a filled or outlined rectangle, with one option bit choosing how the pattern at 12 is
 * read.
 */
#include "lcd/lcdfuncgv_square.h"

#include "lcd/cmlcd.h"

int LcdFuncGv_square::callLcdFunc() {
    const int options = u16(10);
    const int mode = options & 3;
    // Options 10 fills with mode 2, while options 2 outlines with mode 2.
    if (options & 8) {
        cmlcd->getCMLcdFunc()->fillRect(getX1(), getY1(), getX2(), getY2(), u32(12), mode);
    } else {
        cmlcd->getCMLcdFunc()->drawRect(getX1(), getY1(), getX2(), getY2(),
                                        static_cast<unsigned char>(byte(12)), mode);
    }
    return 0;
}
