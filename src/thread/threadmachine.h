#pragma once

#include "base/threadable.h"

#include <cstdint>

class BiosMachine;
class CallObserver;
class CpuObserver;
class CpuTimer;
class DosMachine;
class KeyBuffer;
class LcdMachine;
class MemoryForCpu;
class SysMachine;

// What a thread needs of its machine: what its CPU runs on, and the machines of the services
// its dispatcher owns.
class ThreadMachine {
public:
    virtual ~ThreadMachine() = default;
    virtual KeyBuffer* getKeyBuffer() const = 0;
    virtual MemoryForCpu* getMemoryForCpu() const = 0;
    virtual CpuTimer& getCpuTimer() = 0;
    // Reported every instruction when set (trace); null for none.
    virtual CpuObserver* getCpuObserver() const = 0;
    // Told of every service call when set (call log, debugger); null for none.
    virtual CallObserver* getCallObserver() const { return nullptr; }
    // The program's state: dos_exit from any thread ends the main thread too.
    virtual ThreadState* getMainThreadState() = 0;
    // Statistics.
    virtual void addInstructions(uint64_t count) = 0;
    // The file services' machine; null for a machine without a virtual root.
    virtual DosMachine* getFileServices() = 0;
    virtual LcdMachine* getLcdMachine() = 0;
    virtual BiosMachine* getBiosMachine() = 0;
    virtual SysMachine* getSysMachine() = 0;
};
