#pragma once

#include <string>

// A text that can be searched and edited one character at a time; the coding decides what a
// character is.
class CodingBase {
public:
    virtual ~CodingBase() = default;

    // Byte index of the first character c at or after byte index start, or -1.
    virtual int searchForward(int start, char c) const = 0;
    // Byte index of the last character c, or -1.
    virtual int searchReverse(char c) const = 0;
    // Bytes [from, to) of the text; to = -1 means up to the end. Clamped to the text.
    virtual std::string subString(int from, int to) const = 0;
    // Replaces every character from by to, in place.
    virtual void replaceCharacter(char from, char to) = 0;
    virtual std::string toString() const = 0;
};
