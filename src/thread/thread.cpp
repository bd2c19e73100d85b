/*
 * Runs one emulated thread slice by slice: the constructor joins a CPU to its dispatcher and
 * services, and execute lends that CPU the slice's budget and hands back what is left. The state
 * cell ties these together, since a waiting state holds back instructions until the key buffer has
 * an answer, and ended finishes the thread. The start address and initial stack also mark the
 * thread's end, so serialize insists that a loaded state agrees with them.
 */
#include "thread/thread.h"

#include "base/require.h"
#include "base/serializer.h"
#include "cpu/cpu.h"
#include "input/keybuffer.h"
#include "lcd/lcdintr.h"
#include "ravuz/ravuz.h"
#include "tavsys/interruption.h"
#include "tavsys/tavsys.h"
#include "thread/threadmachine.h"
#include "wbios/wbios.h"

Thread::Thread(unsigned long start, unsigned long stack, ThreadMachine* machine,
               unsigned long kernelStack, ThreadId id, ThreadState* givenState)
    : ownState(givenState ? nullptr : std::make_unique<ThreadState>(threadstate::ended)),
      state(givenState ? givenState : ownState.get()), machine(machine),
      keybuffer(machine->getKeyBuffer()), startAddress(start), initialStack(stack), id(id) {
    // dos_exit ends this thread and, with it, the program.
    auto exitProgram = [this, machine] {
        *state = threadstate::ended;
        *machine->getMainThreadState() = threadstate::ended;
    };
    // A machine without a virtual root (a bare one) has no file services.
    std::unique_ptr<DosIntr> dos;
    if (DosMachine* files = machine->getFileServices()) {
        dos = std::make_unique<DosIntr>(*files, exitProgram);
    }
    auto dispatcher = std::make_unique<Interruption>(
        std::move(dos), std::make_unique<LcdIntr>(machine->getLcdMachine()),
        std::make_unique<BiosIntr>(machine->getBiosMachine(), this),
        std::make_unique<SysIntr>(machine->getSysMachine(), this, kernelStack));
    // The plain pointer is taken before the move below gives the dispatcher to the CPU; it is
    // valid as long as cpu is.
    interruption = dispatcher.get();
    interruption->setCallObserver(machine->getCallObserver(), id);
    cpu = std::make_unique<Cpu>(start, stack, std::move(dispatcher), machine->getMemoryForCpu(),
                                &machine->getCpuTimer());
    cpu->setReturnWatch(static_cast<uint32_t>(start), static_cast<uint32_t>(stack));
    cpu->setObserver(machine->getCpuObserver());
    velmoRequire(keybuffer != nullptr, "thread/thread", "keybuffer");
}

// Defined here because destroying the unique_ptr to Cpu needs the complete type, which the header
// only declares.
Thread::~Thread() = default;

// Both registers must match: a start function that calls itself reaches the same pc, but with a
// return address still on the stack. The test also holds before the first instruction, so it is
// only meaningful after one has run.
int Thread::isStartFunctionOver() const {
    const Register& r = cpu->registers;
    if (r.pc == startAddress && r.a3 == initialStack) {
        return 1;
    }
    return *state == threadstate::ended ? 2 : 0;
}

unsigned long Thread::getKernelStack() const {
    return interruption->getSysIntr()->getKernelStack();
}

void Thread::serialize(Serializer& s) {
    cpu->registers.serialize(s);
    s.integer(*state);
    if (*state < threadstate::waitingKey || *state > threadstate::ended) {
        throw StateException("a thread state that is none");
    }
    // When saving, these carry the CPU's watch out; when loading, the stored values replace them
    // and are checked before they reach the CPU.
    uint32_t watchPc = cpu->getReturnPc();
    uint32_t watchA3 = cpu->getReturnA3();
    s.integer(watchPc);
    s.integer(watchA3);
    // The watch is where the thread began: apart from it, the run loop would stop at the watch
    // again and again without the thread ever ending.
    if (s.isLoading() && (watchPc != startAddress || watchA3 != initialStack)) {
        throw StateException("a thread whose return is not watched where it started");
    }
    cpu->setReturnWatch(watchPc, watchA3);
    interruption->getBiosIntr()->serialize(s);
}

void Thread::stop() {
    // A negative count ends the loop in runInstructions, and execute passes it on as the budget,
    // so later threads run nothing. With 0 they would still run one instruction each.
    cpu->cycles = -1;
}

int Thread::execute(int* budget) {
    switch (*state) {
    case threadstate::waitingKey:
        // Polled before the budget is looked at, so a waiting thread can get its key even in a
        // slice that is already used up. Without an answer the state stays waiting and no
        // instruction runs.
        if (keybuffer->emu_Keyin(&cpu->registers)) {
            *state = threadstate::running;
        }
        break;
    case threadstate::waitingButton:
        if (keybuffer->emu_bi_getbtn(&cpu->registers)) {
            *state = threadstate::running;
        }
        break;
    case threadstate::ended:
        return 0;
    default:
        break;
    }
    if (*budget < 0) {
        return 1;
    }
    cpu->cycles = *budget;
    // The CPU's count runs on across slices, so only the difference is added to the machine's
    // statistics.
    const uint64_t before = cpu->getInstructionCount();
    int alive = 1;
    try {
        alive = runInstructions();
    } catch (...) {
        // A fault leaves the budget to the next thread; the instructions up to it count.
        machine->addInstructions(cpu->getInstructionCount() - before);
        throw;
    }
    *budget = cpu->cycles;
    machine->addInstructions(cpu->getInstructionCount() - before);
    return alive;
}

int Thread::runInstructions() {
    // Every pass runs at least one instruction, as the step-by-step loop does with a budget of 0.
    while (*state == threadstate::running) {
        // The count can be 0 or less only on the first pass, because the check at the end of the
        // loop leaves it otherwise. With a budget of 0, emulate runs once and the loop ends.
        if (stepping || cpu->cycles <= 0) {
            cpu->emulate();
        } else {
            cpu->run();
        }
        // Tested before the budget, so a thread that finishes on its last cycle is reported as
        // finished in this slice.
        if (isStartFunctionOver() != 0) {
            return 0;
        }
        if (cpu->cycles <= 0) {
            break;
        }
    }
    return 1;
}

MainThread::MainThread(unsigned long start, unsigned long stack, ThreadMachine* machine,
                       unsigned long kernelStack, ThreadId id, ThreadState* state)
    : Thread(start, stack, machine, kernelStack, id, state) {}

MainThread::~MainThread() {
    *getState() = threadstate::ended;
}
