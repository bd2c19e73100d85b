/*
 * Sorts a thread's calls by target address and hands them to the service object in charge.
 * execSystemCall wraps dispatch in the observer's two reports; dispatch picks tavsys by address
 * or, at the ROM entry, a service by the low byte of d0. The result tells the caller which it was:
 * 2 for tavsys, 1 for the ROM entry, 0 for an ordinary call that is not served here.
 */
#include "tavsys/interruption.h"

#include "lcd/lcdintr.h"
#include "tavsys/tavsys.h"
#include "wbios/wbios.h"

Interruption::Interruption() = default;

Interruption::Interruption(std::unique_ptr<ServiceGroup> dos, std::unique_ptr<LcdIntr> lcd,
                           std::unique_ptr<BiosIntr> bios, std::unique_ptr<SysIntr> sys)
    : sysIntr(std::move(sys)), biosIntr(std::move(bios)), lcdIntr(std::move(lcd)),
      dosIntr(std::move(dos)) {}

Interruption::~Interruption() {
    dosIntr.reset();
    lcdIntr.reset();
    biosIntr.reset();
    sysIntr.reset();
}

int Interruption::execSystemCall(Register* regs, unsigned long* target) {
    const unsigned long address = *target;
    if (callObserver == nullptr || (address >= tavsysLimit && address != romServiceEntry)) {
        return dispatch(regs, address);
    }
    callObserver->beforeCall(threadId, *regs, address);
    const int result = dispatch(regs, address);
    callObserver->afterCall(threadId, *regs, address);
    return result;
}

int Interruption::dispatch(Register* regs, unsigned long address) {
    if (address < tavsysLimit) {
        if (sysIntr) {
            sysIntr->callSysIntr(regs, address);
        }
        return 2;
    }
    if (address != romServiceEntry) {
        return 0;
    }
    switch (regs->d0 & 0xFF) {
    case 0x14:
        if (dosIntr) {
            dosIntr->callDosIntr(regs);
        }
        break;
    case 0x16:
        if (lcdIntr) {
            lcdIntr->callLcdFunc(regs);
        }
        break;
    case 0x17:
    case 0x18:
    case 0x19:
    case 0x1A:
    case 0x1C:
    case 0x1D:
        if (biosIntr) {
            biosIntr->callBiosIntr(regs);
        }
        break;
    // 0x1B and other unlisted numbers do nothing but still count as served.
    default:
        break;
    }
    return 1;
}
