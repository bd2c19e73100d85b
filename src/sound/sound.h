#pragma once

#include "sound/soundmixer.h"

class Serializer;
class SoundMachine;

// A buzzer request: its tone settings and the machine it sounds on. Its blocks go to the
// machine's mixer in a stream of its own, which outlives the player until they have played.
class Sound {
public:
    virtual ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

protected:
    Sound(SoundMachine* machine, int tempo, int volume);

    // Whether blocks are wanted: sound is on and a host device is attached.
    bool outputWanted() const;
    // Queues one block of SDSound::blockBytes in this player's stream.
    void writeBlock(const unsigned char* block);
    // Saves or loads the tone settings and the stream.
    void serialize(Serializer& s);

    int tempo;  // 1/64-second blocks per length unit
    int volume; // amplitude in ninths of 20000
    SoundMachine* machine;

private:
    SoundMixer::StreamId stream = 0; // 0: none opened yet
};
