#pragma once

#include "sound/soundsyncnull.h"

#include <array>

// One tone as a sine wave, one block per slice.
class SoundSync : public SoundSyncNull {
public:
    static constexpr int notes = 87;
    // Hundredths of a hertz; A = 440 Hz at note 35, equal temperament.
    static const int frequencytable[notes];

    SoundSync(SoundMachine* machine, int tempo, int volume)
        : SoundSyncNull(machine, tempo, volume) {}

    int execute(int* budget) override;
    // Notes outside the table are rests of the same length.
    void init(int note, int length, int level) override;

    // One block of sine at frequency (hundredths of a hertz), continuing from the phase the
    // previous block ended with.
    void make1par64wave(unsigned char* buffer, int frequency);

    double getPhase() const { return phase; }
    // volume x 20000 / 9, held inside the 16-bit range.
    int amplitude() const;
    static int noteFrequency(int note);

    // Adds the tone and the phase the next block starts with.
    void serialize(Serializer& s) override;

protected:
    // The block of this slice, to the mixer, when sound is on and a device is attached.
    void outputBlock();

    std::array<unsigned char, SDSound::blockBytes> buffer{};
    int frequency = 0; // 0: silence
    double phase = 0;  // radians, in (-pi, pi]
};
