/*
 * Serves a thread's calls by number and writes the table of numbers into device RAM. callSysIntr
 * answers a few numbers itself through the registers, the thread state or the timer's run state;
 * for the others it asks nativeEntry and redirects the thread into the code image with
 * callNativeCode. A number found in neither place is logged and leaves the registers unchanged.
 * The constructor makes sure the table is there before this thread's first call.
 */
#include "tavsys/tavsys.h"

#include "base/register.h"
#include "base/require.h"
#include "base/servedthread.h"
#include "input/keybuffer.h"
#include "log/log.h"
#include "memory/tavaddress.h"
#include "tavsys/sysmachine.h"

#include <algorithm>
#include <iterator>

const unsigned long SysIntr::systemCallAddress[systemCallAddressCount] = {
    0x340, 0x376, 0x38E, 0x390, 0x39E, 0x49E, 0x4A0, 0x4D6, 0x4D8, 0x4EE, 0x4F2,
    0x5F2, 0x5F4, 0x5F6, 0x5F8, 0x5FA, 0x9FC, 0x9FE, 0xA06, 0xA08, 0xA0A};

namespace {

struct NativeEntry {
    unsigned short number;
    unsigned long entry;
};

// Sorted by number.
constexpr NativeEntry nativeEntries[] = {
    {0x103, 0x1105F}, {0x104, 0x1135F}, {0x105, 0x1144A}, {0x106, 0x1143A}, {0x107, 0x1145C},
    {0x10E, 0x102A7}, {0x10F, 0x10296}, {0x110, 0x10296}, {0x122, 0x11934}, {0x123, 0x1192A},
    {0x124, 0x102A7}, {0x129, 0x11678}, {0x12A, 0x1169A}, {0x12B, 0x116BC}, {0x12C, 0x116DA},
    {0x12D, 0x11704}, {0x12E, 0x102B3}, {0x12F, 0x102B3}, {0x131, 0x102C4}, {0x132, 0x102C4},
    {0x133, 0x11376}, {0x134, 0x11478}, {0x135, 0x11466}, {0x200, 0x106A7}, {0x201, 0x106BE},
    {0x202, 0x106D2}, {0x204, 0x106E3}, {0x207, 0x106FA}, {0x209, 0x10724}, {0x20A, 0x10704},
    {0x20B, 0x1071A}, {0x20E, 0x1070E}, {0x214, 0x1072E}, {0x219, 0x106C8}, {0x301, 0x11A49},
    {0x302, 0x11B15}, {0x303, 0x119C1}, {0x304, 0x119D8}, {0x305, 0x11A02}, {0x306, 0x11A19},
    {0x307, 0x11A2D}, {0x308, 0x11A72}, {0x309, 0x11A60}, {0x30A, 0x11B27},
};

// Same address as SysTimer::runStateAddress; the two must agree, or starting a countdown would not
// move the timer.
constexpr unsigned long countdownRunState = 0xA08;

} // namespace

// A null machine or thread turns into null members here, so that velmoRequire gets to check them
// by name.
SysIntr::SysIntr(SysMachine* machine, ServedThread* thread, unsigned long kernelStack)
    : kernelStack(kernelStack), threadState(thread ? thread->getState() : nullptr),
      tavikoState(machine ? machine->getState() : nullptr),
      keybuffer(machine ? machine->getKeyBuffer() : nullptr),
      systemAddress(machine ? machine->getSystemAddress() : nullptr),
      log(machine ? &machine->getLog() : Log::getInstance()) {
    velmoRequire(keybuffer != nullptr, "tavsys/tavsys", "keybuffer");
    velmoRequire(threadState != nullptr, "tavsys/tavsys", "threadState");
    velmoRequire(systemAddress != nullptr, "tavsys/tavsys", "systemAddress");
    // Once per machine: a reload keeps what programs may have changed in the table.
    if (!machine->isTavSysTableWritten()) {
        initTavSysTable(systemAddress);
        machine->setTavSysTableWritten();
    }
}

unsigned long SysIntr::nativeEntry(unsigned long number) {
    const auto* it =
        std::lower_bound(std::begin(nativeEntries), std::end(nativeEntries), number,
                         [](const NativeEntry& e, unsigned long n) { return e.number < n; });
    // lower_bound stops at the first number not below the one sought: for 0x108 that is 0x10E,
    // which differs, so the result is 0.
    return it != std::end(nativeEntries) && it->number == number ? it->entry : 0;
}

void SysIntr::initTavSysTable(TavAddress* systemAddress) {
    MemoryForInside& m = *systemAddress->memory;
    // The 21 entries sit at 0x100 to 0x150; the next loop goes on at 0x154.
    for (int i = 0; i < systemCallAddressCount; ++i) {
        m.write24(0x100 + 4ul * i, systemCallAddress[i]);
    }
    for (unsigned long k = 0; k < 60; ++k) {
        m.write24(0x154 + 4 * k, 0x100 + k);
        m.write24(0x1100 + 4 * k, 0x100 + k);
        m.write24(0x1300 + 4 * k, 0x300 + k);
    }
    for (unsigned long k = 0; k <= 0x20; ++k) {
        m.write24(0x1200 + 4 * k, 0x200 + k);
    }
    // These replace entries 56 to 58 of the run from 0x154 (0x154 + 4 x 56 = 0x234) with the
    // sub-tables' addresses, so they have to come after the loop.
    m.write24(0x234, 0x1100);
    m.write24(0x238, 0x1200);
    m.write24(0x23C, 0x1300);
}

void SysIntr::callNativeCode(Register* regs, unsigned long entry) {
    MemoryForInside& m = *systemAddress->memory;
    // Room for two 4-byte slots: a3 of 0x120000 becomes 0x11FFF8, with the kernel stack pointer
    // there and the return address at 0x11FFFC.
    regs->a3 = (regs->a3 - 8) & 0xFFFFFF;
    m.write24(regs->a3, kernelStack);
    m.write24(regs->a3 + 4, regs->pc);
    regs->pc = static_cast<uint32_t>(entry);
}

void SysIntr::callSysIntr(Register* regs, unsigned long number) {
    log->output(Log::LogLevel::Trace, "Tavsys system call no.0x%lx\n", number);
    MemoryForInside& m = *systemAddress->memory;
    switch (number) {
    case 0x100:
        // With no key yet the thread waits; Thread::execute repeats emu_Keyin in later slices and
        // sets it running once that succeeds.
        if (keybuffer->emu_Keyin(regs) == 0) {
            *threadState = threadstate::waitingKey;
        }
        return;
    case 0x101:
        regs->d0 = tavikostate::endRequested(*tavikoState) ? 0xFFFFFF : 0;
        return;
    case 0x102:
        regs->d0 = 0;
        return;
    case 0x10B:
        regs->d0 = 0xFFFFFC;
        return;
    case 0x10C:
        regs->d0 = 0xFFFFFE;
        return;
    case 0x125:
        // 2 and 1 are SysTimer's running and stopped states. The counters are not touched, so a
        // stopped countdown can go on from there.
        m.write16(countdownRunState, 2);
        return;
    case 0x126:
        m.write16(countdownRunState, 1);
        return;
    case 0x13A:
        regs->d0 = 0x142;
        return;
    default:
        break;
    }
    if (const unsigned long entry = nativeEntry(number)) {
        callNativeCode(regs, entry);
        return;
    }
    log->output(Log::LogLevel::Warning, "Velmo doesn't support this tavsys system call no.0x%lx\n",
                number);
}
