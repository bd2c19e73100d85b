#pragma once

#include <memory>

class CMLcd;
class LcdFunc;
class LcdMachine;
class MemoryForInside;
class Log;
class TavAddress;
struct Register;

// The LCD service group (ROM service group 22): one per emulated thread, all acting on the
// machine's one display.
class LcdIntr {
public:
    explicit LcdIntr(LcdMachine* taviko);

    // Performs the function whose number is the first u16 of the block at a0; the result goes
    // to d0 (low 16 bits) and d1 (the rest). Unsupported numbers: a warning, d0 = d1 = 0.
    void callLcdFunc(Register* reg);

    // The function object for number n, or null when n is not supported.
    std::unique_ptr<LcdFunc> createLcdFunc(int n, const MemoryForInside* param);

private:
    CMLcd* cmlcd;
    TavAddress* systemAddress;
    Log* log;
};
