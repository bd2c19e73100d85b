#pragma once

#include <charconv>
#include <cstdint>
#include <string>

// A whole number, decimal or 0x-hex, that fits in max: command-line values and replay files.
inline bool parseNumber(const std::string& text, uint64_t max, uint64_t* out) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, hex ? 16 : 10);
    if (begin == end || ec != std::errc() || ptr != end || value > max) {
        return false;
    }
    *out = value;
    return true;
}
