/*
 * Discards the value it reads, leaves the display alone and returns 0.
 */
#include "lcd/lcdfunclcdfreeze.h"

int LcdFuncLcdfreeze::callLcdFunc() {
    getShort();
    return 0;
}
