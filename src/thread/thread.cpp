#include "thread/thread.h"

#include "base/require.h"
#include "cpu/cpu.h"
#include "input/keybuffer.h"
#include "lcd/lcdintr.h"
#include "main/taviko.h"
#include "ravuz/ravuz.h"
#include "tavsys/interruption.h"
#include "tavsys/tavsys.h"
#include "timer/timer.h"
#include "wbios/wbios.h"

Thread::Thread(unsigned long start, unsigned long stack, Taviko* taviko, unsigned long kernelStack,
               Timer* timer, ThreadState* givenState)
    : ownState(givenState ? nullptr : std::make_unique<ThreadState>(threadstate::ended)),
      state(givenState ? givenState : ownState.get()), taviko(taviko),
      keybuffer(taviko->getKeyBuffer()), startAddress(start), initialStack(stack),
      kernelStack(kernelStack), timer(timer) {
    // dos_exit ends this thread and, with it, the program.
    auto exitProgram = [this, taviko] {
        *state = threadstate::ended;
        *taviko->getMainThreadState() = threadstate::ended;
    };
    // A machine without a virtual root (a bare one) has no file services.
    std::unique_ptr<DosIntr> dos;
    if (taviko->getLocalDirectory() != nullptr && taviko->getTavikoDirectory() != nullptr) {
        dos = std::make_unique<DosIntr>(taviko->getDosMachine(), exitProgram);
    }
    auto dispatcher = std::make_unique<Interruption>(
        std::move(dos), std::make_unique<LcdIntr>(taviko), std::make_unique<BiosIntr>(taviko, this),
        std::make_unique<SysIntr>(taviko, this, kernelStack));
    interruption = dispatcher.get();
    cpu = std::make_unique<Cpu>(start, stack, std::move(dispatcher), taviko->getMemoryForCpu(),
                                &taviko->getDeviceState().getCpuTimer());
    cpu->setReturnWatch(static_cast<uint32_t>(start), static_cast<uint32_t>(stack));
    cpu->setObserver(taviko->getCpuObserver());
    velmoRequire(keybuffer != nullptr, "thread/thread", "keybuffer");
}

Thread::~Thread() {
    if (timer) {
        timer->threadEnded(this);
    }
}

int Thread::isStartFunctionOver() const {
    const Register& r = cpu->registers;
    if (r.pc == startAddress && r.a3 == initialStack) {
        return 1;
    }
    return *state == threadstate::ended ? 2 : 0;
}

void Thread::stop() {
    cpu->cycles = -1;
}

int Thread::execute(int* budget) {
    switch (*state) {
    case threadstate::waitingKey:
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
    const uint64_t before = cpu->getInstructionCount();
    int alive = 1;
    try {
        alive = runInstructions();
    } catch (...) {
        // A fault leaves the budget to the next thread; the instructions up to it count.
        taviko->addInstructions(cpu->getInstructionCount() - before);
        throw;
    }
    *budget = cpu->cycles;
    taviko->addInstructions(cpu->getInstructionCount() - before);
    return alive;
}

int Thread::runInstructions() {
    // Every pass runs at least one instruction, as the step-by-step loop does with a budget of 0.
    while (*state == threadstate::running) {
        if (stepping || cpu->cycles <= 0) {
            cpu->emulate();
        } else {
            cpu->run();
        }
        if (isStartFunctionOver() != 0) {
            return 0;
        }
        if (cpu->cycles <= 0) {
            break;
        }
    }
    return 1;
}

MainThread::MainThread(unsigned long start, unsigned long stack, Taviko* taviko,
                       unsigned long kernelStack, ThreadState* state)
    : Thread(start, stack, taviko, kernelStack, nullptr, state) {}

MainThread::~MainThread() {
    *getState() = threadstate::ended;
}
