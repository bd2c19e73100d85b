#pragma once

#include "base/threadable.h"

// What a service needs of the thread it serves: the thread's state cell, and ending its turn
// after the call so that a changed state takes effect.
class ServedThread {
public:
    virtual ~ServedThread() = default;
    virtual ThreadState* getState() = 0;
    virtual void stop() = 0;
};
