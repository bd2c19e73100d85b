/*
 * Returns getPoint's value as the service result instead of a fixed status.
 */
#include "lcd/lcdfuncgv_point.h"

#include "lcd/cmlcd.h"

int LcdFuncGv_point::callLcdFunc() {
    return cmlcd->getCMLcdFunc()->getPoint(getX(), getY());
}
