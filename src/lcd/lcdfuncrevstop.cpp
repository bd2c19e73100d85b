/*
 * Passes the region number to the ReverseMgr and returns stop's result unchanged.
 */
#include "lcd/lcdfuncrevstop.h"

#include "lcd/cmlcd.h"
#include "lcd/reversemgr.h"

int LcdFuncRevstop::callLcdFunc() {
    return cmlcd->getReverseMgr()->stop(getShort());
}
