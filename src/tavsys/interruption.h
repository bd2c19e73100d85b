#pragma once

#include "cpu/systemcallhandler.h"
#include "ravuz/servicegroup.h"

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

private:
    // Destroyed in the order RAVuz, LCD, BIOS, tavsys.
    std::unique_ptr<SysIntr> sysIntr;
    std::unique_ptr<BiosIntr> biosIntr;
    std::unique_ptr<LcdIntr> lcdIntr;
    std::unique_ptr<ServiceGroup> dosIntr;
};
