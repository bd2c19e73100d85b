/*
 * Resolves the destination buffer first, so that getMMPData also receives the number of bytes
 * available there.
 */
#include "lcd/lcdfuncgv_get.h"

#include "lcd/cmlcd.h"

int LcdFuncGv_get::callLcdFunc() {
    size_t available = 0;
    unsigned char* buffer = ramPointer(a24(10), &available);
    cmlcd->getCMLcdFunc()->getMMPData(getX1(), getY1(), getX2(), getY2(), buffer, available);
    return 0;
}
