#pragma once

#include <stdexcept>
#include <string>

// A fault in the ROM pictures; the message names the place ("FILE:LINE: what").
class RomGenError : public std::runtime_error {
public:
    explicit RomGenError(const std::string& message) : std::runtime_error(message) {}
};
