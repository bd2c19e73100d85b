#include "memory/tavaddress.h"

TavAddress::TavAddress() : memory(std::make_unique<MemoryForInside>()) {}

TavAddress::~TavAddress() = default;
