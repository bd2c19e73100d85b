#pragma once

#include <cstddef>

// The SCOSII fonts (8..61) have no glyphs for some punctuation; the text is rewritten in
// device memory before drawing.
class LcdFuncMoji {
public:
    static bool isSCOSII(int font) { return font >= 8 && font <= 61; }
    // Up to the NUL or the end of the buffer: ';' -> '-', '<' -> 'A', '=' -> 'M', '>' -> 'P',
    // '?' -> ' '.
    static void convertSCOSII(char* text, size_t size);
};
