/*
 * Puts an image from device RAM on the display, passing along how many bytes remain there.
 */
#include "lcd/lcdfuncgv_aput.h"

#include "lcd/cmlcd.h"

int LcdFuncGv_aput::callLcdFunc() {
    size_t available = 0;
    const unsigned char* bits = ramPointer(a24(10), &available);
    cmlcd->getCMLcdFunc()->putMMPDataWithoutWH(getX(), getY(), s16(6), s16(8), bits, available,
                                               u16(14));
    return 0;
}
