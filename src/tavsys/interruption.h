#pragma once

#include "base/threadable.h"
#include "cpu/systemcallhandler.h"
#include "ravuz/servicegroup.h"
#include "tavsys/callobserver.h"

#include <memory>

class BiosIntr;
class LcdIntr;
class SysIntr;

// A thread's system-call dispatcher: the CPU offers it every jsr (An) before making the call.
// It owns the thread's four service objects; any of them may be absent, and a call for an
// absent one is served as doing nothing.
class Interruption : public SystemCallHandler {
public:
    static constexpr unsigned long romServiceEntry = 0x80200;
    static constexpr unsigned long tavsysLimit = 0x400;

    Interruption();
    Interruption(std::unique_ptr<ServiceGroup> dosIntr, std::unique_ptr<LcdIntr> lcdIntr,
                 std::unique_ptr<BiosIntr> biosIntr, std::unique_ptr<SysIntr> sysIntr);
    ~Interruption() override;
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    int execSystemCall(Register* regs, unsigned long* target) override;

    BiosIntr* getBiosIntr() const { return biosIntr.get(); }
    SysIntr* getSysIntr() const { return sysIntr.get(); }

    // Service calls are reported to observer (not owned; null: none) as made by thread.
    void setCallObserver(CallObserver* observer, ThreadId thread) {
        callObserver = observer;
        threadId = thread;
    }

private:
    int dispatch(Register* regs, unsigned long address);

    CallObserver* callObserver = nullptr;
    ThreadId threadId = 0;
    // Destroyed in the order RAVuz, LCD, BIOS, tavsys.
    std::unique_ptr<SysIntr> sysIntr;
    std::unique_ptr<BiosIntr> biosIntr;
    std::unique_ptr<LcdIntr> lcdIntr;
    std::unique_ptr<ServiceGroup> dosIntr;
};
