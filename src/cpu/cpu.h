#pragma once

#include "cpu/cpuobserver.h"
#include "cpu/register.h"
#include "memory/memorycpu.h"
#include "tavsys/interruption.h"

#include <cstdint>
#include <memory>

// One MN10200 interpreter, owned by one emulated thread.
class Cpu {
public:
    // Zeroed registers, pc = start, a3 = stack - 4, and start stored there as the return
    // address of the first function (with the odd-address check of the CPU view).
    Cpu(unsigned long start, unsigned long stack, std::unique_ptr<Interruption> interruption,
        MemoryForCpu* memory);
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
    // spent (cycles <= 0) or a jsr (An) was served by the dispatcher (the only way a thread's
    // state can change), and returns cycles. Faults leave it as they leave emulate().
    int run();
    // cycles = -1 and UndefinedInstructionException.
    [[noreturn]] void undefined_instruction();
    // Advances the on-chip timers in device RAM by elapsed CPU cycles.
    void mn10200_cpu_timer(int elapsed);
    // Clears the half tick the timers carry between instructions (process-wide).
    static void resetCpuTimer() { odd = false; }

    // Read from the option store at construction; the store does not change while a program
    // runs.
    bool getEnableCpuTimer() const { return enableCpuTimer; }
    void setEnableCpuTimer(bool on) { enableCpuTimer = on; }
    // Instructions completed or started by this CPU since construction (statistics).
    uint64_t getInstructionCount() const { return instructionCount; }

    // Called before every instruction when set (trace, debugger); not owned.
    void setObserver(CpuObserver* o) { observer = o; }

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
    std::unique_ptr<Interruption> interruption;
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
    uint64_t instructionCount = 0;
    bool serviceServed = false; // set by jsr (An) when the dispatcher served the call
    CpuObserver* observer = nullptr;

    friend struct MnCore; // the instruction handlers of mncore.cpp

    // On-chip timer registers in device RAM, bound on first use; the half tick is shared by
    // every CPU of the process.
    static unsigned char* tm_count;
    static unsigned char* tm_base;
    static unsigned char* tm_mode;
    static unsigned char* ps_count;
    static unsigned char* ps_base;
    static unsigned char* ps_mode;
    static bool odd;
};

#include "cpu/mnexpr.h"
