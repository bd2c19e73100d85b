/*
 * Ties the machine's device RAM, held by reference, to an accessor at offset 0.
 */
#include "memory/tavaddress.h"

TavAddress::TavAddress(Memory& ram) : ram(ram), memory(std::make_unique<MemoryForInside>(ram)) {}

TavAddress::~TavAddress() = default;
