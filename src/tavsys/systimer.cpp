/*
 * Steps a countdown whose state lives in device RAM. Each decrement uses up one quarter; when none
 * is left it raises the second event and borrows from seconds, minutes and hours in turn. With
 * nothing left to borrow, it raises the expired event and stops.
 */
#include "tavsys/systimer.h"

#include "base/require.h"
#include "input/keybuffer.h"
#include "memory/tavaddress.h"

SysTimer::SysTimer(TavAddress* systemAddress, KeyBuffer* keybuffer)
    : systemAddress(systemAddress), keybuffer(keybuffer) {
    velmoRequire(systemAddress != nullptr, "tavsys/systimer", "systemAddress");
    velmoRequire(keybuffer != nullptr, "tavsys/systimer", "keybuffer");
}

int SysTimer::read(unsigned long field) const {
    return static_cast<int>(systemAddress->memory->read16_u(countersAddress + field));
}

void SysTimer::write(unsigned long field, int value) {
    systemAddress->memory->write16(countersAddress + field, static_cast<unsigned short>(value));
}

void SysTimer::decrement() {
    MemoryForInside& m = *systemAddress->memory;
    if (m.read16_u(runStateAddress) != runningState) {
        return;
    }
    if (const int co = readCo(); co >= 1) {
        writeCo(co - 1);
        return;
    }
    keybuffer->raiseEvent(secondEvent);
    const int min = readMin();
    const int hour = readHour();
    const int sec = readSec();
    // sec is the value before this step, so the event comes at 5, 4, 3, 2, 1 and 0.
    if (hour == 0 && min == 0 && sec <= 5) {
        keybuffer->raiseEvent(lastSecondsEvent);
    }
    // 1:00:00 with co at 0 becomes 0:59:59 with co at 3.
    writeCo(3);
    if (sec >= 1) {
        writeSec(sec - 1);
        return;
    }
    writeSec(59);
    if (min >= 1) {
        writeMin(min - 1);
        return;
    }
    writeMin(59);
    if (hour >= 1) {
        writeHour(hour - 1);
        return;
    }
    keybuffer->raiseEvent(expiredEvent);
    m.write16(runStateAddress, stoppedState);
    // The borrowing above has already written 3 and two 59s, so the counters are cleared again.
    writeCo(0);
    writeSec(0);
    writeMin(0);
    writeHour(0);
}
