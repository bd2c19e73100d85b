#pragma once

#include "base/register.h"

// What the CPU offers every jsr (An) to before making the call: the thread's system-call
// dispatcher, which lives with the services above the CPU.
class SystemCallHandler {
public:
    virtual ~SystemCallHandler() = default;
    // target points at the register that holds the call's target. Returns 0 for an ordinary
    // call, 1 when the ROM service entry was served, 2 when a system call was served.
    virtual int execSystemCall(Register* regs, unsigned long* target) = 0;
};
