/*
 * Inverts the region as soon as it is constructed, which leaves proceed nothing to do.
 */
#include "lcd/reverse.h"

Reverse::Reverse(int x1, int y1, int x2, int y2) : LcdBlRv(x1, y1, x2, y2) {
    invert();
}
