#pragma once

#include "memory/memoryinside.h"

#include <cstddef>
#include <string>

class CMLcd;

// One LCD service call: reads its parameter block (in device memory at a0; offset 0 holds the
// function number) and acts on the display. Lives for one call.
class LcdFunc {
public:
    LcdFunc(const MemoryForInside* param, CMLcd* cmlcd) : param(param), cmlcd(cmlcd) {}
    virtual ~LcdFunc() = default;
    LcdFunc(const LcdFunc&) = delete;
    LcdFunc& operator=(const LcdFunc&) = delete;

    // Performs the function; the result goes to d0 (low 16 bits) and d1 (the rest).
    virtual int callLcdFunc() = 0;

protected:
    int s16(unsigned long offset) const { return param->read16_s(offset); }
    int u16(unsigned long offset) const { return static_cast<int>(param->read16_u(offset)); }
    int byte(unsigned long offset) const { return static_cast<int>(param->read8_u(offset)); }
    unsigned long a24(unsigned long offset) const { return param->read24(offset); }
    unsigned long u32(unsigned long offset) const { return param->read32(offset); }

    // Device RAM (the array the parameter block lies in) from address on, with the number of
    // bytes up to its end. Addresses at or above the end raise MemoryBoundaryException.
    unsigned char* ramPointer(unsigned long address, size_t* available) const;
    // The NUL-terminated text at address; a text running into the end of device RAM ends there.
    std::string ramText(unsigned long address) const;

    const MemoryForInside* param;
    CMLcd* cmlcd;
};
