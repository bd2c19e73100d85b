#pragma once

#include "base/register.h"
#include "base/threadable.h"

// Told of every service call a thread makes (tavsys numbers and the ROM service entry), before
// and after it is served: the call log and the debugger's call catches. Ordinary subroutine
// calls are not reported.
class CallObserver {
public:
    virtual ~CallObserver() = default;
    // regs: the caller's registers, pc already past the call; target: the call's address.
    virtual void beforeCall(ThreadId thread, const Register& regs, unsigned long target) = 0;
    // regs as the service left them.
    virtual void afterCall(ThreadId thread, const Register& regs, unsigned long target) = 0;
};
