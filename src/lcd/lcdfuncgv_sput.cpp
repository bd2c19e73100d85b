/*
 * Draws one character, preferring a glyph from RomGaiji and falling back to ordinary text drawing
 * when the lookup returns null.
 */
#include "lcd/lcdfuncgv_sput.h"

#include "lcd/cmlcd.h"
#include "log/log.h"
#include "memory/romgaiji.h"

int LcdFuncGv_sput::callLcdFunc() {
    const auto code = static_cast<unsigned short>(u16(6));
    // The bytes are taken in memory order and NUL-terminated here, because drawString needs a C
    // string and the block holds only the two code bytes.
    const char text[3] = {static_cast<char>(byte(6)), static_cast<char>(byte(7)), '\0'};
    const int mode = u16(8);
    const RomGaiji gaiji;
    if (const unsigned char* glyph = gaiji.getGaijiData(code)) {
        cmlcd->getCMLcdFunc()->putMMPDataWithoutWH(getX(), getY(), 12, 12, glyph,
                                                   RomGaiji::glyphSize, mode);
        cmlcd->getLog().output(Log::LogLevel::Info, "put GAIJI code %04x\n", code);
    } else {
        cmlcd->getCMLcdFunc()->drawString(getX(), getY(), 6, 12, text, false, 0, mode);
    }
    return 0;
}
