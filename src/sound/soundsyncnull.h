#pragma once

#include "base/threadable.h"
#include "sound/sound.h"

// One tone that keeps the buzzer's timing and makes no sound: lasts tempo x length slices and
// ends the slice for the list members behind it.
class SoundSyncNull : public Sound, public Threadable {
public:
    SoundSyncNull(SoundMachine* machine, int tempo, int volume) : Sound(machine, tempo, volume) {}

    int execute(int* budget) override;
    ThreadState* getState() override { return &state; }
    // Length 0 counts as 16; level 0 is a rest.
    virtual void init(int note, int length, int level);

    int getAvail() const { return avail; }

    // Saves or loads where the player is: its settings, stream, blocks left and level.
    virtual void serialize(Serializer& s);

protected:
    int avail = 0; // blocks still to play
    int level = 0;
    ThreadState state = threadstate::running;
};
