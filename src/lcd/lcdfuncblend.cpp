/*
 * Deletes the blinking region whose number is the call's short parameter.
 */
#include "lcd/lcdfuncblend.h"

#include "lcd/blinkmgr.h"
#include "lcd/cmlcd.h"

int LcdFuncBlend::callLcdFunc() {
    return cmlcd->getBlinkMgr()->del(getShort());
}
