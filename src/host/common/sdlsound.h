#pragma once

#include "sound/sdsound.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The desktop's sound: SDL2 audio, mono signed 16-bit at 22050 Hz, blocks queued. Opened on
// the first block; when no audio device can be had, one warning is logged and every block is
// dropped. Call from one thread (the emulation thread).
class SDLSound : public SDSound {
public:
    // Blocks are dropped while the queue holds more than this: sound never lags the
    // emulation by more than 100 ms.
    static constexpr uint32_t maxQueuedBytes = sampleRate * 2 / 10;

    SDLSound() = default;
    ~SDLSound() override;

    // The loudness in percent (0 to 100) and a mute that keeps it; from any thread, taking
    // effect with the next block.
    void setVolume(int percent);
    int getVolume() const { return volume; }
    void setMuted(bool on) { muted = on; }
    bool isMuted() const { return muted; }

    // Blocks dropped because the queue was full.
    unsigned long getDropped() const { return dropped; }
    // Bytes waiting in SDL's queue.
    uint32_t queuedBytes() const;
    // Frees what SDL keeps for the calling thread (its error text): call at the end of a
    // thread that SDL did not make and that wrote blocks.
    static void endThread();

protected:
    int openDevice() override;
    int writeBlock(const unsigned char* block, int length) override;

private:
    uint32_t device = 0; // SDL_AudioDeviceID; 0 = none
    bool subsystem = false;
    bool failed = false;
    unsigned long dropped = 0;
    std::atomic<int> volume{100};
    std::atomic<bool> muted{false};
    std::vector<int16_t> scaled; // the block at the volume
};
