#pragma once

#include "base/tavikostate.h"
#include "base/threadable.h"

#include <cstdint>

class KeyBuffer;
class Log;
class SysMachine;
class ServedThread;
class TavAddress;
struct Register;

// The tavsys system calls (targets below 0x400) of one thread: a few served here, the rest by
// the routines of the native code image.
class SysIntr {
public:
    static constexpr int systemCallAddressCount = 21;
    static const unsigned long systemCallAddress[systemCallAddressCount];

    SysIntr(SysMachine* machine, ServedThread* thread, unsigned long kernelStack);

    void callSysIntr(Register* regs, unsigned long number);
    // Enters the image's routine at entry with the kernel stack pointer and the return
    // address on the caller's stack.
    void callNativeCode(Register* regs, unsigned long entry);
    // Writes the table of call numbers at 0x100 and its three sub-tables.
    static void initTavSysTable(TavAddress* systemAddress);
    // The image's entry for a call number, or 0 when none serves it.
    static unsigned long nativeEntry(unsigned long number);
    // Where the thread's routines of the image keep their stack.
    unsigned long getKernelStack() const { return kernelStack; }

private:
    unsigned long kernelStack;
    ThreadState* threadState;
    const TavikoState* tavikoState;
    KeyBuffer* keybuffer;
    TavAddress* systemAddress;
    Log* log; // the machine's
};
