/*
 * Registers the rectangle with the ReverseMgr and returns add's result unchanged.
 */
#include "lcd/lcdfuncreverse.h"

#include "lcd/cmlcd.h"
#include "lcd/reversemgr.h"

int LcdFuncReverse::callLcdFunc() {
    return cmlcd->getReverseMgr()->add(getX1(), getY1(), getX2(), getY2());
}
