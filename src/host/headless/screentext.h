#pragma once

#include <string>

class CMLcd;

// The visible 102 x 64 window as text: 64 lines of 102 characters, '#' for a dot that is on,
// '.' for off, each line ending in '\n' (what --dump-screen prints and --expect-screen reads).
std::string screenText(const CMLcd& lcd);
// Fills text in place, so a caller that keeps it allocates once.
void screenText(const CMLcd& lcd, std::string& text);
