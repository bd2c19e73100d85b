/*
 * Connects the LCD controller to the CPU's memory accesses by forwarding each one to the LcdPort
 * it owns.
 */
#include "lcd/port.h"

// The overlay is given the same bounds that LcdPort tests, so both agree on which addresses are
// ports.
Port::Port(CMLcd* cmLcd, LcdMachine* taviko)
    : MemoryOverlay(LcdPort::ctrlPortBegin, LcdPort::portEnd), cmLcd(cmLcd),
      lcdPort(std::make_unique<LcdPort>(cmLcd)), taviko(taviko) {}

Port::~Port() = default;

// Returns false when the address is not a port, and out is then left unwritten; the wider reads
// behave alike.
bool Port::read8(unsigned long address, unsigned char* out) {
    return lcdPort->readLcdPort8(address, out);
}

bool Port::read16(unsigned long address, unsigned short* out) {
    return lcdPort->readLcdPort16(address, out);
}

bool Port::read24(unsigned long address, unsigned long* out) {
    return lcdPort->readLcdPort24(address, out);
}

bool Port::write8(unsigned long address, unsigned char value) {
    return lcdPort->writeLcdPort8(address, value);
}

bool Port::write16(unsigned long address, unsigned short value) {
    return lcdPort->writeLcdPort16(address, value);
}

bool Port::write24(unsigned long address, unsigned long value) {
    return lcdPort->writeLcdPort24(address, value);
}
