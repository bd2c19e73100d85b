/*
 * Stores a new window origin as two 16-bit words in device memory.
 */
#include "lcd/lcdfuncgv_place.h"

#include "lcd/cmlcd.h"
#include "memory/tavaddress.h"

int LcdFuncGv_place::callLcdFunc() {
    const int x = getX();
    const int y = getY();
    // Checked before either write, so a refused origin never leaves one coordinate changed. An x
    // equal to screenWidth is already refused.
    if (x < 0 || y < 0 || x >= CMLcdPix::screenWidth || y >= CMLcdPix::screenHeight) {
        return 0xFFFFFF;
    }
    systemAddress->memory->write16(CMLcd::windowXAddress, static_cast<unsigned short>(x));
    systemAddress->memory->write16(CMLcd::windowYAddress, static_cast<unsigned short>(y));
    return 0;
}
