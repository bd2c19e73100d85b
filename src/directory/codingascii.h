/*
 * Declares the byte-wise coding, whose storage and length a subclass with wider characters can
 * reuse.
 */
#pragma once

#include "directory/codingbase.h"

#include <string>

// Every byte is one character.
class CodingAscii : public CodingBase {
public:
    explicit CodingAscii(const char* text);

    int searchForward(int start, char c) const override;
    int searchReverse(char c) const override;
    std::string subString(int from, int to) const override;
    void replaceCharacter(char from, char to) override;
    std::string toString() const override;

protected:
    int length() const { return static_cast<int>(text.size()); }

    // A copy of the constructor's text, so edits do not reach the caller's buffer.
    std::string text;
};
