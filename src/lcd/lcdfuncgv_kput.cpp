/*
 * Draws a string from device memory in one of the numbered fonts. Both text services run through
 * put, which rewrites SCOSII text in place, looks up the cell size and then picks the drawing
 * call. A refused font returns 1 before anything is drawn.
 */
#include "lcd/lcdfuncgv_kput.h"

#include "lcd/cmlcd.h"

// Indexed directly by font number, so rows must keep their position: font 40 is 9 x 16. Unused
// numbers below 61 need their 0 x 0 entry, since they pass the range check in put.
const unsigned char LcdFuncGv_kput::font_size[fontCount][2] = {
    {6, 12},  {6, 10},  {6, 8},   {6, 6},   {5, 7},   {6, 12}, {5, 10}, {4, 8}, // 0-7
    {3, 5},   {3, 7},   {3, 9},   {4, 9},   {5, 7},   {0, 0},  {0, 0},  {0, 0}, // 8-15
    {5, 9},   {5, 9},   {0, 0},   {5, 10},  {6, 11},  {0, 0},  {0, 0},  {0, 0}, // 16-23
    {6, 13},  {6, 13},  {6, 13},  {0, 0},   {0, 0},   {0, 0},  {0, 0},  {0, 0}, // 24-31
    {7, 13},  {7, 13},  {0, 0},   {0, 0},   {0, 0},   {0, 0},  {0, 0},  {0, 0}, // 32-39
    {9, 16},  {9, 16},  {0, 0},   {0, 0},   {0, 0},   {0, 0},  {0, 0},  {0, 0}, // 40-47
    {11, 17}, {11, 17}, {11, 17}, {0, 0},   {0, 0},   {0, 0},  {0, 0},  {0, 0}, // 48-55
    {13, 19}, {13, 19}, {13, 19}, {13, 19}, {13, 24},                           // 56-60
};

int LcdFuncGv_kput::callLcdFunc() {
    return put(false);
}

int LcdFuncGv_kput::put(bool explicitCharset) {
    const unsigned long address = a24(6);
    const int font = u16(10);
    const int spacing = u16(12);
    const int mode = u16(14);
    // Has to run before ramText reads the same address, or the string drawn would still hold the
    // unconverted characters.
    if (moji.isSCOSII(font)) {
        size_t available = 0;
        char* text = reinterpret_cast<char*>(ramPointer(address, &available));
        moji.convertSCOSII(text, available);
    }
    // Guards the table lookup below: font 60 is the last valid index.
    if (font >= fontCount) {
        return 1;
    }
    const std::string text = ramText(address);
    const int width = font_size[font][0];
    const int height = font_size[font][1];
    // Fonts 0 and 5 share the 6 x 12 cell, so this flag is what tells them apart in the drawing
    // call.
    const int fontFlag = font == 5 || font == 6 || font == 7;
    CMLcdFunc* func = cmlcd->getCMLcdFunc();
    if (explicitCharset) {
        func->drawStringSub(getX(), getY(), width, height, text.c_str(), fontFlag, spacing, mode,
                            u16(16) != 0);
    } else {
        func->drawString(getX(), getY(), width, height, text.c_str(), fontFlag, spacing, mode);
    }
    return 0;
}
