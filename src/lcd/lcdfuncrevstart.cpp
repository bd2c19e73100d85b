/*
 * Passes the region number to the ReverseMgr and returns start's result unchanged.
 */
#include "lcd/lcdfuncrevstart.h"

#include "lcd/cmlcd.h"
#include "lcd/reversemgr.h"

int LcdFuncRevstart::callLcdFunc() {
    return cmlcd->getReverseMgr()->start(getShort());
}
