#pragma once

#include <cstdint>

class KeyBuffer;
class TavAddress;

// The countdown timer: its run state and counters are device RAM (0xA08-0xA10); the machine
// steps it four times a second.
class SysTimer {
public:
    static constexpr unsigned long runStateAddress = 0xA08;
    static constexpr unsigned long countersAddress = 0xA0A;
    static constexpr unsigned short runningState = 2;
    static constexpr unsigned short stoppedState = 1;

    static constexpr uint32_t secondEvent = 0x4000000;
    static constexpr uint32_t lastSecondsEvent = 0x1000000;
    static constexpr uint32_t expiredEvent = 0x2000000;

    SysTimer(TavAddress* systemAddress, KeyBuffer* keybuffer);

    int readHour() const { return read(0); }
    int readMin() const { return read(2); }
    int readSec() const { return read(4); }
    int readCo() const { return read(6); }
    void writeHour(int v) { write(0, v); }
    void writeMin(int v) { write(2, v); }
    void writeSec(int v) { write(4, v); }
    void writeCo(int v) { write(6, v); }

    // One quarter-second step.
    void decrement();

private:
    int read(unsigned long field) const;
    void write(unsigned long field, int value);

    TavAddress* systemAddress;
    KeyBuffer* keybuffer;
};
