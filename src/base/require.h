#pragma once

#include <cstdio>
#include <cstdlib>

// A missing collaborator is a programming error: the message names the tested expression and
// the source, and the program stops.
inline void velmoRequire(bool holds, const char* source, const char* expression) {
    if (!holds) {
        std::fprintf(stderr, "%s: Assertion `%s' failed.\n", source, expression);
        std::abort();
    }
}
