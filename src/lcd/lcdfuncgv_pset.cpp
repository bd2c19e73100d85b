/*
 * Decodes one word both as x and as drawing options.
 */
#include "lcd/lcdfuncgv_pset.h"

#include "lcd/cmlcd.h"

int LcdFuncGv_pset::callLcdFunc() {
    // An x of 6 therefore also means dot value 1 and mode 2.
    const int word = u16(2);
    cmlcd->getCMLcdFunc()->setPoint(getX(), getY(), (word >> 2) & 1, word & 3);
    return 0;
}
