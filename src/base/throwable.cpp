/*
 * Keeps a fault's registers with their text, and copies out the whole buffer.
 */
#include "base/throwable.h"

#include <cstring>

void TavikoException::getRegisterString(char* out) const {
    std::memcpy(out, text.data(), text.size());
}

void TavikoException::setRegisters(const Register& r) {
    registers = r;
    r.toString(text.data());
}
