/*
 * Writes an execution trace as a CPU and call observer. beforeInstruction() prints a line for an
 * instruction about to run and, with registers on, leaves its cpu in pending; the registers it
 * produces exist only once it has run, so the next flush() prints them. beforeCall() and
 * afterCall() come as a pair, the first leaving the call's name and range test for the second to
 * print. Trace lines go through write(), which counts them against the limit.
 */
#include "host/headless/traceobserver.h"

#include "cpu/cpu.h"
#include "isa/disassembler.h"
#include "main/servicecalls.h"
#include "main/taviko.h"
#include "memory/memory.h"
#include "thread/thread.h"

#include <algorithm>

TraceObserver::TraceObserver(Taviko& machine, Settings settings)
    : machine(machine), settings(settings) {}

TraceObserver::~TraceObserver() {
    flush();
}

bool TraceObserver::write(const std::string& line) {
    if (stopped) {
        return false;
    }
    if (written >= settings.limit) {
        // The notice itself is not counted, and stopped keeps it from coming twice.
        stopped = true;
        std::fprintf(settings.out, "trace stopped after %llu lines (--trace-limit)\n",
                     static_cast<unsigned long long>(written));
        return false;
    }
    ++written;
    std::fputs(line.c_str(), settings.out);
    std::fputc('\n', settings.out);
    return true;
}

void TraceObserver::flush() {
    if (pending == nullptr) {
        return;
    }
    const Cpu* cpu = pending;
    pending = nullptr;
    // The thread may have ended since its last instruction.
    const auto threads = machine.getThreads();
    // Compares addresses only, so a Cpu that is gone is not read.
    if (std::none_of(threads.begin(), threads.end(),
                     [cpu](const Thread* t) { return &t->getCpu() == cpu; })) {
        return;
    }
    char text[Register::textSize];
    cpu->registers.toString(text);
    std::string regs = text;
    std::replace(regs.begin(), regs.end(), '\n', ' ');
    while (!regs.empty() && regs.back() == ' ') {
        regs.pop_back();
    }
    write(std::string("    ") + regs);
}

const char* TraceObserver::threadName(const Cpu& cpu) {
    // Looks the thread up only when the cpu differs from the last one asked for; a cpu no listed
    // thread owns is called "thread".
    if (&cpu != namedCpu) {
        namedCpu = &cpu;
        name = "thread";
        const MainThread* main = machine.getMainThread();
        for (const Thread* t : machine.getThreads()) {
            if (&t->getCpu() == &cpu) {
                name = t == main ? "main" : std::string("timer ") + std::to_string(t->getId());
            }
        }
    }
    return name.c_str();
}

void TraceObserver::beforeInstruction(const Cpu& cpu) {
    // Flushed before the range test, so an instruction at the end of the range still gets its
    // registers when the next lies outside.
    if (settings.registers) {
        flush();
    }
    const uint32_t pc = cpu.registers.pc;
    if (stopped || pc < settings.low || pc > settings.high) {
        return;
    }
    std::string line = std::string("slice ") + std::to_string(machine.getSliceCount()) + " " +
                       threadName(cpu) + " ";
    if (pc < Memory::size) {
        std::string text;
        Disassembler::line(machine.getMemory().data() + pc, Memory::size - pc, pc, &text);
        line += text;
    } else {
        char text[48];
        std::snprintf(text, sizeof text, "%06x: (outside device RAM)", pc);
        line += text;
    }
    if (write(line) && settings.registers) {
        pending = &cpu;
    }
}

void TraceObserver::beforeCall(ThreadId, const Register& regs, unsigned long target) {
    callName = ServiceCalls::label(ServiceCalls::identify(regs, target, machine.getMemory()));
    // The pc is already past the two-byte call: 0x2002 gives 0x2000, the address tested against
    // the range.
    const uint32_t at = regs.pc - 2; // the jsr (An)
    callInRange = at >= settings.low && at <= settings.high;
}

void TraceObserver::afterCall(ThreadId thread, const Register&, unsigned long) {
    if (!callInRange) {
        return;
    }
    if (settings.registers) {
        flush();
    }
    const MainThread* main = machine.getMainThread();
    write(std::string("slice ") + std::to_string(machine.getSliceCount()) + " " +
          (main != nullptr && main->getId() == thread
               ? std::string("main")
               : std::string("timer ") + std::to_string(thread)) +
          std::string(" served ") + callName);
}
