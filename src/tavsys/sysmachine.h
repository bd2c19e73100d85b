#pragma once

#include "base/tavikostate.h"

class KeyBuffer;
class Log;
class TavAddress;

// What the tavsys services need of their machine.
class SysMachine {
public:
    virtual ~SysMachine() = default;
    virtual KeyBuffer* getKeyBuffer() const = 0;
    virtual TavikoState* getState() = 0;
    virtual TavAddress* getSystemAddress() const = 0;
    virtual Log& getLog() const = 0;
    // Whether the tavsys table has been written into the machine's RAM (once per machine).
    virtual bool isTavSysTableWritten() const = 0;
    virtual void setTavSysTableWritten() = 0;
};
