/*
 * Passes the region number to the ReverseMgr and returns del's result unchanged.
 */
#include "lcd/lcdfuncrevend.h"

#include "lcd/cmlcd.h"
#include "lcd/reversemgr.h"

int LcdFuncRevend::callLcdFunc() {
    return cmlcd->getReverseMgr()->del(getShort());
}
