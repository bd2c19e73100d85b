/*
 * Accepts the call without reading its block or touching the display.
 */
#include "lcd/lcdfuncscreen.h"

int LcdFuncScreen::callLcdFunc() {
    return 0;
}
