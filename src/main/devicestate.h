#pragma once

#include "cpu/cputimer.h"
#include "log/log.h"
#include "memory/memory.h"
#include "memory/tavaddress.h"
#include "option/option.h"

// What one machine's components share of the device: its RAM with the absolute accessor, the
// settings it runs with and the on-chip timer unit. Every piece has this one owner, so two
// machines in one process share nothing and each can be saved and restored whole.
class DeviceState {
public:
    DeviceState();
    // Runs with a copy of the given settings.
    explicit DeviceState(const Option& options);
    DeviceState(const DeviceState&) = delete;
    DeviceState& operator=(const DeviceState&) = delete;

    Memory& getMemory() { return memory; }
    const Memory& getMemory() const { return memory; }
    TavAddress* getSystemAddress() { return &systemAddress; }
    // Loaded and overridden at start-up; read-only while a program runs.
    Option& getOption() { return option; }
    const Option& getOption() const { return option; }
    CpuTimer& getCpuTimer() { return cpuTimer; }
    // The machine's log: the process log's until given its own level or output.
    Log& getLog() const { return log; }

private:
    Option option;
    Memory memory;
    TavAddress systemAddress;
    CpuTimer cpuTimer;
    // Logging does not change the machine.
    mutable Log log{Log::getInstance()};
};
