#pragma once

class Option;
class SDSound;
class SoundMixer;
class TavAddress;

// What the sound players need of their machine.
class SoundMachine {
public:
    virtual ~SoundMachine() = default;
    virtual const Option& getOption() const = 0;
    // The host's sound device, or null for none.
    virtual SDSound* getSDSound() const = 0;
    virtual SoundMixer* getSoundMixer() const = 0;
    // The device-memory map (melodies are read from device RAM).
    virtual TavAddress* getSystemAddress() const = 0;
};
