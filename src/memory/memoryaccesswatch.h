#pragma once

// Told of the CPU's data accesses inside a watched range (debugger watchpoints). Called in the
// middle of an instruction: it may only take note.
class MemoryAccessWatch {
public:
    virtual ~MemoryAccessWatch() = default;
    virtual void noteAccess(unsigned long address, int size, bool write) = 0;
};
