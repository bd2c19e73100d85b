/*
 * Reads the display window dot by dot into 64 lines of '#' and '.'.
 */
#include "host/headless/screentext.h"

#include "lcd/cmlcd.h"
#include "lcd/cmlcdfunc.h"

std::string screenText(const CMLcd& lcd) {
    std::string text;
    screenText(lcd, text);
    return text;
}

void screenText(const CMLcd& lcd, std::string& text) {
    const CMLcdFunc& func = *lcd.getCMLcdFunc();
    const int x0 = lcd.getWindowX();
    const int y0 = lcd.getWindowY();
    // Each row takes 103 characters, 102 dots and the newline, 6592 in all.
    text.resize(64 * 103);
    std::size_t at = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 102; ++x) {
            text[at++] = func.getPoint(x0 + x, y0 + y) ? '#' : '.';
        }
        text[at++] = '\n';
    }
}
