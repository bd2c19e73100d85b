#pragma once

#include "cpu/register.h"

#include <memory>

class BiosIntr;
class LcdIntr;
class SysIntr;

// A ROM service group served elsewhere (RAVuz): what the dispatcher needs of it.
class ServiceGroup {
public:
    virtual ~ServiceGroup() = default;
    virtual void callDosIntr(Register* regs) = 0;
};

// A thread's system-call dispatcher: the CPU offers it every jsr (An) before making the call.
// It owns the thread's four service objects; any of them may be absent, and a call for an
// absent one is served as doing nothing.
class Interruption {
public:
    static constexpr unsigned long romServiceEntry = 0x80200;
    static constexpr unsigned long tavsysLimit = 0x400;

    Interruption();
    Interruption(std::unique_ptr<ServiceGroup> dosIntr, std::unique_ptr<LcdIntr> lcdIntr,
                 std::unique_ptr<BiosIntr> biosIntr, std::unique_ptr<SysIntr> sysIntr);
    virtual ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // target points at the register that holds the call's target. Returns 0 for an ordinary
    // call, 1 when the ROM service entry was served, 2 when a system call was served.
    virtual int execSystemCall(Register* regs, unsigned long* target);

    SysIntr* getSysIntr() const { return sysIntr.get(); }
    BiosIntr* getBiosIntr() const { return biosIntr.get(); }

private:
    // Destroyed in the order RAVuz, LCD, BIOS, tavsys.
    std::unique_ptr<SysIntr> sysIntr;
    std::unique_ptr<BiosIntr> biosIntr;
    std::unique_ptr<LcdIntr> lcdIntr;
    std::unique_ptr<ServiceGroup> dosIntr;
};
