/*
 * Ties a machine's accessor and timer to its own state.
 */
#include "main/devicestate.h"

DeviceState::DeviceState() : systemAddress(memory) {}

DeviceState::DeviceState(const Option& options)
    : option(options), systemAddress(memory), cpuTimer(options.get_enable_cpu_timer()) {}
