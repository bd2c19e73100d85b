/*
 * Replaces characters one for one inside the caller's buffer, so the text keeps its length. No
 * replacement is itself a replaced character, so converting the same text again changes nothing.
 */
#include "lcd/lcdfuncmoji.h"

void LcdFuncMoji::convertSCOSII(char* text, size_t size) {
    // The size is tested first, so an unterminated text is not read past its buffer.
    for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
        switch (text[i]) {
        case ';':
            text[i] = '-';
            break;
        case '<':
            text[i] = 'A';
            break;
        case '=':
            text[i] = 'M';
            break;
        case '>':
            text[i] = 'P';
            break;
        case '?':
            text[i] = ' ';
            break;
        default:
            break;
        }
    }
}
