#pragma once

#include "thread/threadable.h"

class MemoryForInside;

// A buzzer request in the thread list. These players keep the buzzer's timing and make no
// sound; the players with output replace them.
class SoundPlayer : public Threadable {
public:
    ThreadState* getState() override { return &state; }

protected:
    SoundPlayer(int tempo, int volume) : tempo(tempo), volume(volume) {}

    int tempo;  // 1/64-second blocks per length unit
    int volume; // kept for the players with output
    int avail = 0;
    int level = 0;
    ThreadState state = threadstate::running;
};

// One tone: lasts tempo x length slices and ends the slice for the list members behind it.
class SoundSyncNull : public SoundPlayer {
public:
    SoundSyncNull(int tempo, int volume) : SoundPlayer(tempo, volume) {}
    // Length 0 counts as 16; level 0 is a rest.
    virtual void init(int note, int length, int level);
    int execute(int* budget) override;
    int getAvail() const { return avail; }
};

// A melody read from device RAM, two bytes a note, ended by 0xFF 0xFF or by the end of device
// RAM; plays alongside the program.
class SoundAsyncNull : public SoundPlayer {
public:
    SoundAsyncNull(const MemoryForInside* memory, int tempo, int volume, unsigned long address);
    int execute(int* budget) override;
    unsigned long getCur() const { return cur; }

private:
    const MemoryForInside* memory;
    unsigned long cur;
};
