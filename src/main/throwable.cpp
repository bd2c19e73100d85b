/*
 * Formats the register block a CPU fault carries, or a fixed text when the pointer is null, into
 * the caller's buffer or one static buffer shared by every exception.
 */
#include "main/throwable.h"

#include "cpu/register.h"

#include <cstdio>

char TavikoException::regsString[256];

const char* TavikoException::getRegisterString() const {
    getRegisterString(regsString);
    return regsString;
}

void TavikoException::getRegisterString(char* out) const {
    if (registers != nullptr) {
        registers->toString(out);
    } else {
        std::snprintf(out, Register::textSize, "%s", "unknown register value");
    }
}
