#pragma once

#include "sound/soundsync.h"

#include <memory>

// A melody read from device RAM, two bytes a note (note number, then level << 4 | length),
// ended by 0xFF 0xFF or by the end of device RAM; plays alongside the program. The first two
// blocks are made at creation.
class SoundAsync : public SoundSync {
public:
    SoundAsync(SoundMachine* machine, int tempo, int volume, unsigned long address);

    // A melody to be loaded from a state: nothing is played at creation.
    static std::unique_ptr<SoundAsync> restored(SoundMachine* machine);

    int execute(int* budget) override;
    unsigned long getCur() const { return cur; }
    // Adds the next note's address.
    void serialize(Serializer& s) override;

private:
    explicit SoundAsync(SoundMachine* machine) : SoundSync(machine, 0, 0), cur(0) {}

    unsigned long cur; // the next note's device address
};
