#pragma once

#include "base/tavikostate.h"

#include <array>
#include <cstdint>
#include <string_view>

class Log;
class Serializer;
class TavAddress;
struct Register;

// The queue of button and event codes that the host feeds and device programs read, and the
// word of buttons held at 0x51.
class KeyBuffer {
public:
    static constexpr int queueSize = 20; // a ring: at most queueSize - 1 codes are held
    static constexpr unsigned short noKey = 0xFFFF;
    static constexpr unsigned short pressed = 0x2000;
    static constexpr unsigned short released = 0x4000;
    static constexpr unsigned short event = 0x8000;
    static constexpr unsigned short stopping = 0x8001;

    // The device's buttons by name: a press posts pressed | bit, a release released | bit.
    struct Button {
        const char* name;
        unsigned short bit;
    };
    static constexpr Button buttons[] = {
        {"filer", 0x01}, {"menu", 0x02}, {"el", 0x04},    {"enter", 0x08},
        {"left", 0x10},  {"up", 0x20},   {"right", 0x40}, {"down", 0x80},
    };
    // The bit of the button called name; 0 for no such button.
    static constexpr unsigned short buttonBit(std::string_view name) {
        for (const Button& b : buttons) {
            if (name == b.name) {
                return b.bit;
            }
        }
        return 0;
    }

    static constexpr unsigned long heldAddress = 0x51;
    static constexpr unsigned long eventMaskAddress = 0x340;
    static constexpr unsigned long eventPendingAddress = 0x344;
    static constexpr unsigned long systemKeyAddress = 0xF080;

    // log: the machine's; null for the process log.
    KeyBuffer(TavAddress* systemAddress, const TavikoState* tavikoState, Log* log = nullptr);

    // 0, or noKey when the queue is full (logged). The held buttons follow the key either way.
    unsigned short enQueueKey(unsigned short key);
    unsigned short deQueueKey();
    unsigned short checkQueueKey() const;
    void updateState(unsigned short key);
    unsigned short bsetFirstItem(unsigned short key) { return enQueueKey(key); }
    void clearState() { nowState = 0; }
    unsigned short getNowState() const { return nowState; }
    void flush();
    // Saves or loads the queue and the held buttons. A load that is refused (StateException)
    // leaves the buffer as it was.
    void serialize(Serializer& s);
    int count() const { return (writeIndex - readIndex + queueSize) % queueSize; }

    // If bit is enabled at 0x340: set it at 0x344 and queue the event key.
    void raiseEvent(uint32_t bit);

    // 1 when a key was delivered into d0 (d1 for getbtn), 0 when none is available.
    int emu_Keyin(Register* regs);
    int emu_bi_getbtn(Register* regs);
    // d1 = the oldest code's buttons and d2 = 1, or d2 = 0 when the queue is empty.
    void emu_bi_sensbtn(Register* regs) const;

private:
    // The pending system key at 0xF080 taken and cleared, or 0.
    unsigned takeSystemKey();

    TavAddress* systemAddress;
    std::array<unsigned short, queueSize> keyQueue{};
    int readIndex = 0;
    int writeIndex = 0;
    unsigned short nowState = 0;
    const TavikoState* tavikoState;
    Log* log; // not owned
};
