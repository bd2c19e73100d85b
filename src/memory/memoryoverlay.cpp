/*
 * Default answers of an overlay: each operation declines, so a subclass overrides just those it
 * serves and the CPU view falls back to device RAM for the rest.
 */
#include "memory/memoryoverlay.h"

bool MemoryOverlay::read8(unsigned long, unsigned char*) {
    return false;
}
bool MemoryOverlay::read16(unsigned long, unsigned short*) {
    return false;
}
bool MemoryOverlay::read24(unsigned long, unsigned long*) {
    return false;
}
bool MemoryOverlay::write8(unsigned long, unsigned char) {
    return false;
}
bool MemoryOverlay::write16(unsigned long, unsigned short) {
    return false;
}
bool MemoryOverlay::write24(unsigned long, unsigned long) {
    return false;
}
