#include "main/devicestate.h"

DeviceState::DeviceState() : systemAddress(memory) {}
