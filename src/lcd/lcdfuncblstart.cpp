/*
 * Sets the blinking region with the given number running again.
 */
#include "lcd/lcdfuncblstart.h"

#include "lcd/blinkmgr.h"
#include "lcd/cmlcd.h"

int LcdFuncBlstart::callLcdFunc() {
    return cmlcd->getBlinkMgr()->start(getShort());
}
