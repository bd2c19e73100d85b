#pragma once

#include <stdexcept>

// A mistake on the command line: the message names what was wrong; exit status 1.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
