#pragma once

#include <stdexcept>
#include <string>

// A host font that is missing or cannot be read; the message says which and what to install.
class FontError : public std::runtime_error {
public:
    explicit FontError(const std::string& message) : std::runtime_error(message) {}
};
