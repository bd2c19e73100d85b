/*
 * Searches, cuts and edits a text as plain bytes, so positions are byte indexes and a failed
 * search gives -1.
 */
#include "directory/codingascii.h"

#include <algorithm>

CodingAscii::CodingAscii(const char* text) : text(text) {}

int CodingAscii::searchForward(int start, char c) const {
    for (int i = std::max(start, 0); i < length(); ++i) {
        if (text[static_cast<std::size_t>(i)] == c) {
            return i;
        }
    }
    return -1;
}

int CodingAscii::searchReverse(char c) const {
    for (int i = length() - 1; i >= 0; --i) {
        if (text[static_cast<std::size_t>(i)] == c) {
            return i;
        }
    }
    return -1;
}

std::string CodingAscii::subString(int from, int to) const {
    const int end = (to < 0 || to > length()) ? length() : to;
    // end is settled first because begin is clamped against it; a from beyond to then gives an
    // empty string instead of a negative length. For "abc/d", (4, -1) gives "d".
    const int begin = std::clamp(from, 0, end);
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

void CodingAscii::replaceCharacter(char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
}

std::string CodingAscii::toString() const {
    return text;
}
