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
    // True when the last character of name is a lead byte without its trail byte: such a name
    // is not valid Shift-JIS, and a delimiter written after it would become its trail byte.
    static bool endsInLoneLeadByte(const std::string& name);

    // Lower-cases the single-byte letters A-Z in place; the bytes of double-byte characters
    // stay, so names that differ in a trail byte never fold to one name.
    static void foldCase(std::string& text);

    // Converts the NUL-terminated Shift-JIS text into euc (replacing its content); returns 0.
    static int convToEuc(const char* sjis, std::string& euc);
};
