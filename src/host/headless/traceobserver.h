#pragma once

#include "cpu/cpuobserver.h"
#include "isa/symboltable.h"
#include "tavsys/callobserver.h"

#include <cstdint>
#include <cstdio>
#include <string>

class Taviko;

// --trace: a line for every instruction before it runs ("slice N THREAD AAAAAA: bytes<TAB>
// text"), with --trace-regs the registers after it on the next line, and a line for every
// served service call. Only instructions in [low, high]; after limit lines one line says the
// trace stopped and nothing more is written.
class TraceObserver : public CpuObserver, public CallObserver {
public:
    struct Settings {
        std::FILE* out = stderr; // not owned
        bool registers = false;
        uint32_t low = 0;
        uint32_t high = 0xFFFFFFFF;
        uint64_t limit = UINT64_MAX;
    };
    // machine outlives the trace.
    TraceObserver(Taviko& machine, Settings settings);
    ~TraceObserver() override;
    TraceObserver(const TraceObserver&) = delete;
    TraceObserver& operator=(const TraceObserver&) = delete;

    void beforeInstruction(const Cpu& cpu) override;
    void beforeCall(ThreadId thread, const Register& regs, unsigned long target) override;
    void afterCall(ThreadId thread, const Register& regs, unsigned long target) override;
    // Writes the registers of the last instruction traced, if they are due.
    void flush();
    uint64_t lines() const { return written; }

private:
    bool write(const std::string& line);
    const char* threadName(const Cpu& cpu);

    Taviko& machine;
    Settings settings;
    uint64_t written = 0;
    bool stopped = false;
    const Cpu* pending = nullptr; // its registers are due after its last traced instruction
    const Cpu* namedCpu = nullptr;
    std::string name;
    std::string callName; // of the call being served
    bool callInRange = false;
};
