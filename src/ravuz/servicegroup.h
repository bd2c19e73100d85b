#pragma once

#include "base/register.h"

// A ROM service group served outside the dispatcher's folder (RAVuz): what the dispatcher
// needs of it.
class ServiceGroup {
public:
    virtual ~ServiceGroup() = default;
    virtual void callDosIntr(Register* regs) = 0;
};
