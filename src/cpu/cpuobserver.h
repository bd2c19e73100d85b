#pragma once

class Cpu;

// Watches a CPU instruction by instruction (trace, debugger). A CPU without one pays a single
// test per instruction.
class CpuObserver {
public:
    virtual ~CpuObserver() = default;
    // Called with pc at the instruction about to run.
    virtual void beforeInstruction(const Cpu& cpu) = 0;
};
