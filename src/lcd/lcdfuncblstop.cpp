/*
 * Stops the blinking region with the given number without deleting it.
 */
#include "lcd/lcdfuncblstop.h"

#include "lcd/blinkmgr.h"
#include "lcd/cmlcd.h"

int LcdFuncBlstop::callLcdFunc() {
    return cmlcd->getBlinkMgr()->stop(getShort());
}
