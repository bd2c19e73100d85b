#pragma once

#include "cpu/register.h"

// A thread's system-call dispatcher: the CPU offers it every jsr (An) before making the call.
class Interruption {
public:
    virtual ~Interruption() = default;

    // target points at the register that holds the call's target. Returns 0 for an ordinary
    // call, 1 when the ROM service entry was served, 2 when a system call was served.
    virtual int execSystemCall(Register* /*regs*/, unsigned long* /*target*/) { return 0; }
};
