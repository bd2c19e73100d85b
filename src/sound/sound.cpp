#include "sound/sound.h"

#include "base/require.h"
#include "main/taviko.h"

Sound::Sound(Taviko* taviko, int tempo, int volume) : tempo(tempo), volume(volume), taviko(taviko) {
    velmoRequire(taviko != nullptr, "sound/sound", "taviko");
}

Sound::~Sound() {
    if (stream != 0) {
        taviko->getSoundMixer()->closeStream(stream);
    }
}

bool Sound::outputWanted() const {
    return taviko->getOption().get_enable_sound() && taviko->getSDSound() != nullptr;
}

void Sound::writeBlock(const unsigned char* block) {
    SoundMixer* mixer = taviko->getSoundMixer();
    if (stream == 0) {
        stream = mixer->openStream();
    }
    mixer->write(stream, block);
}
