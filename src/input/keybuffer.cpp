/*
 * Carries button and event codes from the host to device programs through a ring, and mirrors the
 * held buttons in device memory. enQueueKey writes at writeIndex; the emu_ methods read at
 * readIndex and put codes into registers. Equal indexes mean an empty ring. A system key waiting
 * in memory is delivered ahead of the ring by emu_Keyin and emu_bi_getbtn.
 */
#include "input/keybuffer.h"

#include "base/register.h"
#include "base/require.h"
#include "base/serializer.h"
#include "log/log.h"
#include "memory/tavaddress.h"

KeyBuffer::KeyBuffer(TavAddress* systemAddress, const TavikoState* tavikoState, Log* log)
    : systemAddress(systemAddress), tavikoState(tavikoState),
      log(log != nullptr ? log : Log::getInstance()) {
    velmoRequire(systemAddress != nullptr, "input/keybuffer", "systemAddress");
    velmoRequire(tavikoState != nullptr, "input/keybuffer", "tavikoState");
}

unsigned short KeyBuffer::enQueueKey(unsigned short key) {
    // This comes before the full test: a release that finds no room must still let the button go.
    updateState(key);
    const int next = (writeIndex + 1) % queueSize;
    // One slot stays free, since a full ring would otherwise look empty: with readIndex 0 and
    // writeIndex 19, next is 0 and the code is refused.
    if (next == readIndex) {
        log->output(Log::LogLevel::Warning,
                    "\nWarning. Key buffer is full. key %02x Cannot be enqueued.\n", key);
        return noKey;
    }
    keyQueue[writeIndex] = key;
    writeIndex = next;
    return 0;
}

unsigned short KeyBuffer::deQueueKey() {
    if (readIndex == writeIndex) {
        return noKey;
    }
    const unsigned short key = keyQueue[readIndex];
    readIndex = (readIndex + 1) % queueSize;
    return key;
}

unsigned short KeyBuffer::checkQueueKey() const {
    return readIndex == writeIndex ? noKey : keyQueue[readIndex];
}

void KeyBuffer::updateState(unsigned short key) {
    // A press of 0x2001 sets bit 0x0001 and a release of 0x4001 clears it; a code with neither
    // mark leaves nowState alone.
    const auto buttons = static_cast<unsigned short>(key & ~pressed);
    if (key & pressed) {
        nowState |= buttons;
    } else if (key & released) {
        nowState &= static_cast<unsigned short>(~buttons);
    }
    systemAddress->memory->write16(heldAddress, nowState);
}

void KeyBuffer::flush() {
    readIndex = writeIndex = 0;
    nowState = 0;
}

void KeyBuffer::raiseEvent(uint32_t bit) {
    MemoryForInside& m = *systemAddress->memory;
    if ((m.read32(eventMaskAddress) & bit) == 0) {
        return;
    }
    // The bit is added to those still pending, and before the key is queued, so it stays set even
    // when the queue is full.
    m.write32(eventPendingAddress, m.read32(eventPendingAddress) | bit);
    bsetFirstItem(event);
}

unsigned KeyBuffer::takeSystemKey() {
    MemoryForInside& m = *systemAddress->memory;
    const unsigned key = static_cast<unsigned>(m.read8_u(systemKeyAddress));
    if (key != 0) {
        m.write8(systemKeyAddress, 0);
    }
    return key;
}

int KeyBuffer::emu_Keyin(Register* regs) {
    if (tavikostate::endRequested(*tavikoState)) {
        regs->d0 = stopping;
        return 1;
    }
    if (const unsigned system = takeSystemKey()) {
        regs->d0 = event | system;
        return 1;
    }
    // Release codes are dropped on the way to the next press or event.
    while (readIndex != writeIndex) {
        const unsigned short key = deQueueKey();
        // With 0x4001 then 0x2002 queued, the release is skipped and d0 becomes 0x0002.
        if (key & (pressed | event)) {
            regs->d0 = static_cast<unsigned short>(key & ~pressed);
            return 1;
        }
    }
    return 0;
}

int KeyBuffer::emu_bi_getbtn(Register* regs) {
    if (const unsigned system = takeSystemKey()) {
        regs->d1 = event | system;
        return 1;
    }
    if (readIndex == writeIndex) {
        return 0;
    }
    // Releases are delivered here too: 0x4008 arrives as 0x0008, just like its press.
    regs->d1 = static_cast<unsigned short>(deQueueKey() & ~(pressed | released));
    return 1;
}

void KeyBuffer::emu_bi_sensbtn(Register* regs) const {
    if (readIndex == writeIndex) {
        regs->d2 = 0;
        return;
    }
    regs->d1 = static_cast<unsigned short>(checkQueueKey() & ~(pressed | released));
    regs->d2 = 1;
}

void KeyBuffer::serialize(Serializer& s) {
    auto queue = keyQueue;
    auto read = static_cast<int32_t>(readIndex);
    auto write = static_cast<int32_t>(writeIndex);
    auto held = nowState;
    s.section("KEYS", [&](Serializer& t) {
        t.integers(queue);
        t.integer(read);
        t.integer(write);
        t.integer(held);
    });
    if (s.isLoading()) {
        // Both positions index the array directly, so they are checked before any member changes.
        if (read < 0 || read >= queueSize || write < 0 || write >= queueSize) {
            throw StateException("a key buffer position outside its ring");
        }
        keyQueue = queue;
        readIndex = read;
        writeIndex = write;
        nowState = held;
    }
}
