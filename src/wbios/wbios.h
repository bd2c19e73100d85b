#pragma once

#include "base/threadable.h"

class KeyBuffer;
class Serializer;
class Log;
class BiosMachine;
class ServedThread;
class TimerMgr;
class WatchDT;
struct Register;

// The BIOS calls (ROM service groups 23-26, 28, 29) of one thread.
class BiosIntr {
public:
    // Concurrent buzzer players a program may have queued; more are refused.
    static constexpr int maxSoundPlayers = 16;

    BiosIntr(BiosMachine* machine, ServedThread* thread);

    // Dispatches on the whole of d0: the group in the low byte, the function above it.
    void callBiosIntr(Register* regs);

    int getBuzzerVolume() const { return buzzerVolume; }
    int getBuzzerTempo() const { return buzzerTempo; }
    // Saves or loads the buzzer settings the thread gave last.
    void serialize(Serializer& s);

private:
    void bi_getbtn();
    void bi_sensbtn();
    void bi_tmread();
    void bi_dtread();
    void bi_tmset(TimerMgr* mgr);
    void bi_tmdel(TimerMgr* mgr);
    void bi_buzzer();
    void bi_buzzinit();
    void bi_melody();
    // Whether another sound player may join the thread list.
    bool roomForPlayer() const;

    BiosMachine* machine;
    ServedThread* thread;
    KeyBuffer* keybuf;
    TimerMgr* timermgr;
    TimerMgr* systimermgr;
    WatchDT* watchDT;
    ThreadState* threadState;
    Log* log; // the machine's
    int buzzerVolume = 0;
    int buzzerTempo = 0;
    Register* registers = nullptr;
};
