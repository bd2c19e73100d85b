#pragma once

#include "lcd/lcdport.h"
#include "memory/memoryoverlay.h"

#include <memory>

class CMLcd;
class LcdMachine;

// The I/O ports in the CPU's view of memory; the LCD controller's are the only ones modelled.
class Port : public MemoryOverlay {
public:
    Port(CMLcd* cmLcd, LcdMachine* taviko);
    ~Port() override;

    bool read8(unsigned long address, unsigned char* out) override;
    bool read16(unsigned long address, unsigned short* out) override;
    bool read24(unsigned long address, unsigned long* out) override;
    bool write8(unsigned long address, unsigned char value) override;
    bool write16(unsigned long address, unsigned short value) override;
    bool write24(unsigned long address, unsigned long value) override;

    LcdPort* getLcdPort() const { return lcdPort.get(); }

private:
    // Not read yet: the LCD controller's are the only ports modelled.
    [[maybe_unused]] CMLcd* cmLcd;
    std::unique_ptr<LcdPort> lcdPort;
    [[maybe_unused]] LcdMachine* taviko;
};
