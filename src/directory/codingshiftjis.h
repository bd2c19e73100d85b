#pragma once

#include "directory/cessjis.h"
#include "directory/codingascii.h"

// Shift-JIS text: searches and replacements see single-byte characters only, so the trail
// byte of a double-byte character (0x5C among them) is never taken for an ASCII character.
class CodingShiftJis : public CodingAscii {
public:
    explicit CodingShiftJis(const char* text);

    // start must be a character boundary.
    int searchForward(int start, char c) const override;
    int searchReverse(char c) const override;
    void replaceCharacter(char from, char to) override;

private:
    CesSjis sjis;
};
