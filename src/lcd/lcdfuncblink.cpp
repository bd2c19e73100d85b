/*
 * Adds a blinking region from two corners and an attribute byte.
 */
#include "lcd/lcdfuncblink.h"

#include "lcd/blinkmgr.h"
#include "lcd/cmlcd.h"

int LcdFuncBlink::callLcdFunc() {
    return cmlcd->getBlinkMgr()->add(getX1(), getY1(), getX2(), getY2(), byte(10));
}
