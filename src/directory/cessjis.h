#pragma once

#include <string>

// Shift-JIS byte classes and conversion to EUC-JP.
class CesSjis {
public:
    static bool isShiftJis1(unsigned char c);
    static bool isShiftJis2(unsigned char c);

    // 2 when p starts a double-byte character, else 1. A lead byte before the terminator
    // counts as a single byte, so callers never step over the end.
    static int checkChar(const char* p);
    static int checkChar(const char* p, unsigned short* code);

    // Converts the NUL-terminated Shift-JIS text into euc (replacing its content); returns 0.
    static int convToEuc(const char* sjis, std::string& euc);
};
