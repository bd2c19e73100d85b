/*
 * Feeds a player's blocks into its own mixer stream, opened at the first block and closed with the
 * player.
 */
#include "sound/sound.h"

#include "base/require.h"
#include "base/serializer.h"
#include "option/option.h"
#include "sound/soundmachine.h"

Sound::Sound(SoundMachine* machine, int tempo, int volume)
    : tempo(tempo), volume(volume), machine(machine) {
    velmoRequire(machine != nullptr, "sound/sound", "taviko");
}

Sound::~Sound() {
    if (stream != 0) {
        machine->getSoundMixer()->closeStream(stream);
    }
}

bool Sound::outputWanted() const {
    return machine->getOption().get_enable_sound() && machine->getSDSound() != nullptr;
}

void Sound::writeBlock(const unsigned char* block) {
    SoundMixer* mixer = machine->getSoundMixer();
    if (stream == 0) {
        stream = mixer->openStream();
    }
    mixer->write(stream, block);
}

void Sound::serialize(Serializer& s) {
    s.integer(tempo);
    s.integer(volume);
    // The stream number is kept too, so a loaded player goes on with the stream it had.
    s.integer(stream);
}
