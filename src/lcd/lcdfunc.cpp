/*
 * Gives service calls access to device RAM, as a pointer with its byte count or as a copied
 * string.
 */
#include "lcd/lcdfunc.h"

#include <cstring>

unsigned char* LcdFunc::ramPointer(unsigned long address, size_t* available) const {
    unsigned long rest = 0;
    unsigned char* p = param->getArrayPointer(address, &rest);
    *available = rest;
    return p;
}

std::string LcdFunc::ramText(unsigned long address) const {
    size_t available = 0;
    const unsigned char* p = ramPointer(address, &available);
    // The search is limited to the available bytes, so text without a NUL cannot lead past the
    // array.
    const void* end = std::memchr(p, 0, available);
    const size_t length = end ? static_cast<const unsigned char*>(end) - p : available;
    return std::string(reinterpret_cast<const char*>(p), length);
}
