#pragma once

#include "base/servedthread.h"
#include "base/threadable.h"

#include <memory>

class Cpu;
class Interruption;
class KeyBuffer;
class Serializer;
class ThreadMachine;

// An emulated thread: its own CPU with its own dispatcher and services, running from a start
// function until that function returns to its own start address with the stack balanced.
class Thread : public Threadable, public ServedThread {
public:
    // id: its number in the machine. state: the creator's cell, or null for one of the
    // thread's own, initially ended.
    Thread(unsigned long start, unsigned long stack, ThreadMachine* machine,
           unsigned long kernelStack, ThreadId id = 0, ThreadState* state = nullptr);
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    int execute(int* budget) override;
    ThreadState* getState() override { return state; }
    virtual bool isMainThread() const { return false; }

    // 1: the start function has returned; 2: the thread was ended; 0: neither.
    int isStartFunctionOver() const;
    // Ends the slice after the current instruction, for this thread and the ones after it.
    void stop() override;

    Cpu& getCpu() const { return *cpu; }
    // The thread's dispatcher, owned by its CPU.
    Interruption& getInterruption() const { return *interruption; }
    ThreadId getId() const { return id; }
    // What the thread was made with: start function, stack and kernel stack.
    unsigned long getStartAddress() const { return startAddress; }
    unsigned long getInitialStack() const { return initialStack; }
    unsigned long getKernelStack() const;

    // Saves or loads what runs: registers, state, return watch and buzzer settings. The
    // machine makes the thread from its start values before loading it.
    void serialize(Serializer& s);

    // One instruction at a time instead of the fast path; both end the slice alike.
    void setStepping(bool on) { stepping = on; }

private:
    // Runs instructions while the thread runs and budget is left; 0 when it has finished.
    int runInstructions();

    std::unique_ptr<ThreadState> ownState;
    ThreadState* state;
    std::unique_ptr<Cpu> cpu;
    Interruption* interruption;
    ThreadMachine* machine;
    KeyBuffer* keybuffer;
    unsigned long startAddress;
    unsigned long initialStack;
    ThreadId id;
    bool stepping = false;
};

// The loaded program's thread; its state cell is the machine's main-thread state.
class MainThread : public Thread {
public:
    static constexpr unsigned long stackTop = 0x120000;
    static constexpr unsigned long kernelStackTop = 0xB000;

    MainThread(unsigned long start, unsigned long stack, ThreadMachine* machine,
               unsigned long kernelStack, ThreadId id, ThreadState* state);
    ~MainThread() override;
    bool isMainThread() const override { return true; }
};
