#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

// A fault in the ROM pictures; the message names the place ("FILE:LINE: what").
class RomGenError : public std::runtime_error {
public:
    explicit RomGenError(const std::string& message) : std::runtime_error(message) {}
};

// An address or a code as the messages show it.
inline std::string hexText(unsigned long value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lX", value);
    return text;
}
