#pragma once

#include "base/register.h"
#include "cpu/cpuobserver.h"
#include "cpu/cputimer.h"
#include "cpu/systemcallhandler.h"
#include "memory/memorycpu.h"

#include <cstdint>
#include <memory>

// One MN10200 interpreter, owned by one emulated thread.
class Cpu {
public:
    // Zeroed registers, pc = start, a3 = stack - 4, and start stored there as the return
    // address of the first function (with the odd-address check of the CPU view). memory and
    // timer are the machine's, shared by its CPUs; a null timer is never advanced.
    Cpu(unsigned long start, unsigned long stack, std::unique_ptr<SystemCallHandler> interruption,
        MemoryForCpu* memory, CpuTimer* timer = nullptr);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // The register text of the fault reports (Register::textSize bytes).
    void convRegsToString(char* buffer) const;

    // mncore: one instruction per call; the result is the cycle budget left after it.
    // emulate() re-raises an address-only odd-access fault with this CPU's registers.
    int emulate();
    int emulate_core();
    // The same instructions back to back, for a thread's slice: runs until the budget is
    // spent (cycles <= 0), a jsr (An) was served by the dispatcher (the only way a thread's
    // state can change) or an instruction left pc and a3 at the return watch, and returns
    // cycles. Faults leave it as they leave emulate().
    int run();
    // run() also ends after any instruction that leaves pc == pc and a3 == a3: where a
    // thread's start function has returned.
    void setReturnWatch(uint32_t pc, uint32_t a3) {
        returnPc = pc;
        returnA3 = a3;
    }
    uint32_t getReturnPc() const { return returnPc; }
    uint32_t getReturnA3() const { return returnA3; }
    bool atReturnWatch() const { return registers.pc == returnPc && registers.a3 == returnA3; }
    // cycles = -1 and UndefinedInstructionException.
    [[noreturn]] void undefined_instruction();
    // Advances the machine's on-chip timers by elapsed CPU cycles.
    void mn10200_cpu_timer(int elapsed);

    // Whether instructions advance the on-chip timer: the timer's own setting at construction.
    bool getEnableCpuTimer() const { return enableCpuTimer; }
    void setEnableCpuTimer(bool on) { enableCpuTimer = on; }
    // Instructions completed or started by this CPU since construction (statistics).
    uint64_t getInstructionCount() const { return instructionCount; }

    // Called before every instruction when set (trace, debugger); not owned.
    void setObserver(CpuObserver* o) { observer = o; }
    CpuObserver* getObserver() const { return observer; }
    // Off: every data access goes through the memory view, where a debugger's watchpoints see
    // it. Taken up at the next instruction.
    void setDirectWindow(bool on) { directSpan = on ? windowSpan : 0; }
    bool isDirectWindowOpen() const { return directSpan == windowSpan; }

    // Wait charge of one data access of size bytes at address.
    void decrementCycleForMemoryAccess(unsigned long address, int size) {
        cycles -= MemoryForCpu::waitCycles(address, size);
    }

    // Arithmetic that sets no flag (mnexpr.h); the flag rules live in LazyFlags (lazyflags.h).
    // (a + b) & 0xFFFFFF.
    uint32_t addnf(uint32_t a, uint32_t b);
    // What ext puts in mdr: 0xFFFF when bit 15 of a is set, else 0.
    uint32_t ext(uint32_t a);

    MemoryForCpu* memory; // shared, not owned
    int32_t cycles = 0;   // budget left; set by the caller before running
    std::unique_ptr<SystemCallHandler> interruption;
    Register registers;

private:
    void executeOne();
    [[gnu::always_inline]] void stepSynced();

    bool enableCpuTimer = false;
    // Addresses [directLow, directLow + directSpan + 2) are plain device RAM that no overlay
    // claims: the handlers reach them without asking the memory view. Any access of up to
    // three bytes starting below directLow + directSpan lies inside.
    uint32_t directLow = 0;
    uint32_t directSpan = 0;
    uint32_t windowSpan = 0; // directSpan while the window is open
    uint64_t instructionCount = 0;
    // No 24-bit a3 equals returnA3 until a watch is set.
    uint32_t returnPc = 0xFFFFFFFF;
    uint32_t returnA3 = 0xFFFFFFFF;
    bool serviceServed = false; // set by jsr (An) when the dispatcher served the call
    CpuObserver* observer = nullptr;

    CpuTimer* timer; // the machine's, not owned; may be null

    friend struct MnCore; // the instruction handlers of mncore.cpp
};

#include "cpu/mnexpr.h"
