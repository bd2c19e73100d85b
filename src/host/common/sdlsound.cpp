/*
 * Queues sound blocks on an SDL audio device and scales them to the volume. Opening starts the
 * audio subsystem and then the device, and a failure of either is remembered so it is not tried
 * again. Blocks that are muted or would overfill the queue count as written, so the caller sees an
 * error only when SDL refuses a block.
 */
#include "host/common/sdlsound.h"

#include "log/log.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

SDLSound::~SDLSound() {
    // The device is closed before the subsystem it belongs to.
    if (device != 0) {
        SDL_CloseAudioDevice(device);
    }
    if (subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

int SDLSound::openDevice() {
    // A host without sound stays silent: ask SDL once, warn once.
    if (failed) {
        return -1;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failed = true;
        Log::getInstance()->output(Log::LogLevel::Warning,
                                   "\nWarning. No sound device (%s); sound is off.\n",
                                   SDL_GetError());
        return -1;
    }
    subsystem = true;
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = 512;
    SDL_AudioSpec have{};
    // With no changes allowed, SDL converts to the wanted format itself, so have needs no check.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        failed = true;
        Log::getInstance()->output(Log::LogLevel::Warning,
                                   "\nWarning. No sound device (%s); sound is off.\n",
                                   SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem = false;
        return -1;
    }
    // SDL opens devices paused.
    SDL_PauseAudioDevice(device, 0);
    return 0;
}

void SDLSound::endThread() {
    SDL_TLSCleanup();
}

uint32_t SDLSound::queuedBytes() const {
    return device != 0 ? SDL_GetQueuedAudioSize(device) : 0;
}

void SDLSound::setVolume(int percent) {
    volume = std::clamp(percent, 0, 100);
}

int SDLSound::writeBlock(const unsigned char* block, int length) {
    if (length <= 0 || muted || volume == 0) {
        return 0; // silence: nothing queued
    }
    // The limit is 22050 * 2 / 10 = 4410 bytes: with 4000 queued, a block of 512 is dropped.
    if (SDL_GetQueuedAudioSize(device) + static_cast<uint32_t>(length) > maxQueuedBytes) {
        ++dropped;
        return 0;
    }
    // Read once, so a change from another thread cannot split a block.
    const int percent = volume;
    if (percent != 100) {
        scaled.resize(static_cast<size_t>(length) / 2);
        std::memcpy(scaled.data(), block, scaled.size() * 2);
        for (int16_t& sample : scaled) {
            // Multiplied as int: -20000 at 50 percent gives -1000000 / 100 = -10000.
            sample = static_cast<int16_t>(sample * percent / 100);
        }
        block = reinterpret_cast<const unsigned char*>(scaled.data());
        length = static_cast<int>(scaled.size() * 2);
    }
    return SDL_QueueAudio(device, block, static_cast<uint32_t>(length)) == 0 ? 0 : -1;
}
