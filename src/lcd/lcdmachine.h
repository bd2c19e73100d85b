#pragma once

#include "log/log.h"

class CMLcd;
class Option;
class SDLcd;
class TavAddress;

// What the display needs of the machine: the machine implements it. The host window is
// registered after the display model exists, so it is asked for at every use.
class LcdMachine {
public:
    virtual ~LcdMachine() = default;

    // The host window, or null while none is registered.
    virtual SDLcd* getSDLcd() const = 0;
    virtual CMLcd* getCMLcd() const = 0;
    // The device-memory map; its accessor works at absolute device addresses.
    virtual TavAddress* getSystemAddress() const = 0;
    // The settings the machine runs with; read-only while a program runs.
    virtual const Option& getOption() const = 0;
    // The machine's log; a stand-in machine logs to the process's.
    virtual Log& getLog() const { return *Log::getInstance(); }
};
