/*
 * Counts a byte per column for each started band of 8 rows, plus 4: 6 x 12 pixels give 6 * 2 + 4 =
 * 16.
 */
#include "lcd/lcdfuncgetbufsiz.h"

#include <cstdlib>

int LcdFuncGetbufsiz::callLcdFunc() {
    const int width = std::abs(getX2() - getX1()) + 1;
    const int bands = (std::abs(getY2() - getY1()) + 8) / 8;
    return width * bands + 4;
}
