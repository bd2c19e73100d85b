#pragma once

#include "sound/soundsync.h"

// A melody read from device RAM, two bytes a note (note number, then level << 4 | length),
// ended by 0xFF 0xFF or by the end of device RAM; plays alongside the program. The first two
// blocks are made at creation.
class SoundAsync : public SoundSync {
public:
    SoundAsync(SoundMachine* machine, int tempo, int volume, unsigned long address);

    int execute(int* budget) override;
    unsigned long getCur() const { return cur; }

private:
    unsigned long cur; // the next note's device address
};
