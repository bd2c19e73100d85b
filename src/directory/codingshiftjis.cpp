/*
 * Refines the byte-wise coding by stepping over whole Shift-JIS characters, so double-byte
 * characters are neither matched nor changed.
 */
#include "directory/codingshiftjis.h"

CodingShiftJis::CodingShiftJis(const char* text) : CodingAscii(text) {}

int CodingShiftJis::searchForward(int start, char c) const {
    int i = start < 0 ? 0 : start;
    while (i < length()) {
        const char* p = text.c_str() + i;
        const int n = sjis.checkChar(p);
        if (n == 1 && *p == c) {
            return i;
        }
        i += n;
    }
    return -1;
}

int CodingShiftJis::searchReverse(char c) const {
    int found = -1;
    // Going backwards, a trail byte cannot be told from a single-byte character, so the text is
    // scanned forward and the last match kept. A match is one byte long, which makes i + 1 a
    // character boundary.
    for (int i = searchForward(0, c); i >= 0; i = searchForward(i + 1, c)) {
        found = i;
    }
    return found;
}

void CodingShiftJis::replaceCharacter(char from, char to) {
    std::size_t i = 0;
    while (i < text.size()) {
        const int n = sjis.checkChar(text.c_str() + i);
        if (n == 1 && text[i] == from) {
            text[i] = to;
        }
        i += static_cast<std::size_t>(n);
    }
}
