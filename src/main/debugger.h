#pragma once

#include "base/register.h"
#include "base/threadable.h"
#include "cpu/cpuobserver.h"
#include "isa/symboltable.h"
#include "main/servicecalls.h"
#include "memory/memoryaccesswatch.h"
#include "tavsys/callobserver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Cpu;
class Taviko;
class TavikoException;
class Thread;

// Why and where the machine stopped.
struct DebugStop {
    enum class Kind { Step, Breakpoint, Watchpoint, Call, Fault, End, Pause, Location };
    Kind kind = Kind::Step;
    uint32_t pc = 0;
    ThreadId thread = 0;
    std::string threadName; // "main" or "timer N"
    int number = 0;         // the breakpoint, watchpoint or catch that stopped it; 0: none
    std::string reason;     // the words after "THREAD: " of the stop line
};

// Told of every stop, on the emulation thread, in the middle of the slice: the machine waits
// until stopped() returns. Inside, the listener may read and change the machine (registers of
// the stopped thread, memory, breakpoints) and chooses how to go on (step, stepOver, stepOut,
// runTo, resume; nothing chosen is resume).
class DebugListener {
public:
    virtual ~DebugListener() = default;
    virtual void stopped(const DebugStop& stop) = 0;
};

// The debugger of one machine: breakpoints (with a condition and an ignore count),
// watchpoints (CPU accesses, and writes by services and the system), catches (a service call,
// a fault, the program's end), stepping and pausing. While nothing is armed it is not in the
// machine's instruction path at all: the CPUs run their fast loop. Once armed it observes every
// instruction of every thread (the CPUs' single-step loop) and, with watchpoints, every data
// access (the CPUs' direct window closed).
class Debugger final : public CpuObserver, public CallObserver, public MemoryAccessWatch {
public:
    // A value a breakpoint's condition compares: a register, or 1, 2 or 3 bytes of memory.
    struct Condition {
        enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
        std::string reg; // d0..d3 a0..a3 pc mdr psw; empty for memory
        uint32_t address = 0;
        int size = 0; // 1, 2 or 3 bytes of memory
        Op op = Op::Eq;
        uint32_t value = 0;
        std::string text; // as given
    };
    struct Breakpoint {
        int number = 0;
        uint32_t address = 0;
        std::optional<Condition> condition;
        unsigned ignore = 0; // hits left to pass over
        unsigned hits = 0;
    };
    enum class Access { Read = 1, Write = 2, ReadWrite = 3 };
    struct Watchpoint {
        int number = 0;
        uint32_t address = 0;
        uint32_t length = 1;
        Access access = Access::Write;
        unsigned hits = 0;
        std::vector<uint8_t> seen; // the bytes as last seen, for writes the CPU did not do
    };
    struct Catch {
        enum class Kind { Call, Fault, End };
        int number = 0;
        Kind kind = Kind::Call;
        ServiceCalls::Group group = ServiceCalls::Group::Tavsys;
        uint32_t call = 0; // the number within the group (ServiceCalls::Call)
        unsigned hits = 0;
    };

    // Installs itself in machine (call observer, fault and end hooks); the CPU observer and the
    // call observer that were there are chained after it. machine outlives it.
    explicit Debugger(Taviko& machine);
    ~Debugger() override;
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    void setListener(DebugListener* l) { listener = l; }
    void setSymbols(SymbolTable s) { symbolTable = std::move(s); }
    const SymbolTable& symbols() const { return symbolTable; }

    // Parses "REG OP VALUE" or "byte|half|word24 ADDR OP VALUE" (OP: == != < <= > >=; numbers
    // decimal or 0x, addresses also labels); a message in *error when it cannot.
    std::optional<Condition> parseCondition(const std::string& text, std::string* error) const;
    // A number, or a label of the symbols (label+N too).
    std::optional<uint32_t> parseAddress(const std::string& text) const;
    // "label+0x4", or empty when no label is near.
    std::string describe(uint32_t address) const;
    // The service that "catch call" names with words (N, a tavsys number; NAME; or GROUP N);
    // nothing, with a message in *error, when they name none.
    std::optional<ServiceCalls::Call> parseCall(const std::vector<std::string>& words,
                                                std::string* error) const;
    // Best effort: pc, then the 24-bit words on the thread's stack (from a3, at most 1 KB of
    // it) that point just after a jsr, taken as return addresses; 32 at most.
    std::vector<uint32_t> callStack(const Thread& thread) const;
    // "running", "waiting for a key", "waiting for a button" or "ended".
    static const char* stateName(ThreadState state);

    // Each returns the new item's number (numbers are shared by all three kinds).
    int addBreakpoint(uint32_t address, std::optional<Condition> condition = {},
                      unsigned ignore = 0);
    int addWatchpoint(uint32_t address, uint32_t length, Access access);
    int addCatch(Catch::Kind kind, ServiceCalls::Group group = ServiceCalls::Group::Tavsys,
                 uint32_t call = 0);
    // False when number names nothing.
    bool remove(int number);
    bool setIgnore(int number, unsigned count);
    const std::vector<Breakpoint>& breakpoints() const { return breaks; }
    const std::vector<Watchpoint>& watchpoints() const { return watches; }
    const std::vector<Catch>& catches() const { return catchList; }

    // How to go on, chosen while stopped or between slices. From a stop they apply to the
    // stopped thread; between slices to whichever thread runs first.
    void step(unsigned count = 1);
    // Over a subroutine or service call as one step; else one instruction.
    void stepOver();
    // Until the current subroutine has returned (best effort: its rts or rti at or above
    // today's stack pointer).
    void stepOut();
    void runTo(uint32_t address);
    // Runs freely: stepping and run-to are dropped, breakpoints stay.
    void resume();
    // Stops at the next instruction any thread runs. Emulation thread only.
    void pause();

    // While stopped: the stopped thread (null after a program end stop whose thread is gone,
    // and between slices).
    Thread* stoppedThread() const { return current; }
    bool isStopped() const { return stopping; }
    // Writes memory (1, 2 or 3 bytes) as a user's edit: watchpoints do not report it.
    void poke(uint32_t address, uint32_t value, int size);
    // The name of a thread as stops give it.
    std::string threadName(ThreadId id) const;
    // Whether anything makes the debugger watch instructions.
    bool isArmed() const { return armed; }

    // CpuObserver
    void beforeInstruction(const Cpu& cpu) override;
    // CallObserver
    void beforeCall(ThreadId thread, const Register& regs, unsigned long target) override;
    void afterCall(ThreadId thread, const Register& regs, unsigned long target) override;
    // MemoryAccessWatch
    void noteAccess(unsigned long address, int size, bool write) override;
    // From the machine: a thread faulted (still alive), the program is ending in thread.
    void faulted(Thread& thread, const TavikoException& fault, const std::string& line);
    void programEnding(Thread& thread);

    // The text of --dump-regs for a register block.
    static std::string registerText(const Register& r);

private:
    enum class Mode { Run, Step, Over, Out, To };
    void stop(Thread* thread, uint32_t pc, DebugStop::Kind kind, int number, std::string reason);
    Thread* threadOf(const Cpu& cpu) const;
    bool isReturn(uint32_t pc) const;
    bool holds(const Condition& c, const Register& r) const;
    // Arms or disarms the instruction and access hooks after anything changed.
    void rearm();
    void refreshWatches();
    // The first watchpoint whose bytes changed since last seen, with the changed range noted.
    const Watchpoint* changedWatch();

    Taviko& machine;
    DebugListener* listener = nullptr;
    SymbolTable symbolTable;
    CpuObserver* nextCpu = nullptr;
    CallObserver* nextCall = nullptr;
    std::vector<Breakpoint> breaks;
    std::vector<Watchpoint> watches;
    std::vector<Catch> catchList;
    int lastNumber = 0;
    bool armed = false;
    bool windowClosed = false;

    Mode mode = Mode::Run;
    const Cpu* modeCpu = nullptr; // the thread a step applies to; null: any
    unsigned stepsLeft = 0;
    uint32_t targetPc = 0;
    uint32_t targetA3 = 0;
    bool outReturning = false; // stepOut: the thread's rts runs now
    bool pausing = false;

    // A watched access seen during the instruction that runs now, reported before the next.
    int pendingWatch = 0;
    std::string pendingReason;
    uint32_t runningPc = 0;      // of the instruction running now
    std::string lastService;     // the service call made last, for writes by services
    bool serviceJustRan = false; // since the last instruction

    bool stopping = false;
    Thread* current = nullptr;
};
