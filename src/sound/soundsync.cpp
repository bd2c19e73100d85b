/*
 * Plays one note as a sine wave, one block for each slice it lasts. init sets the frequency and
 * the number of blocks, then execute counts them down and sends each through outputBlock. The
 * phase carries over from block to block, and from note to note since init leaves it alone, so the
 * wave has no jump at the seams.
 */
#include "sound/soundsync.h"

#include "base/serializer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

// Twelve notes up doubles the value: note 35 is 44000 and note 47 is 88000.
const int SoundSync::frequencytable[SoundSync::notes] = {
    5827,   6174,   6541,   6930,   7342,   7778,   8241,   8731,   9250,   9800,   10383,
    11000,  11654,  12347,  13081,  13859,  14683,  15556,  16481,  17461,  18500,  19600,
    20765,  22000,  23308,  24694,  26163,  27718,  29366,  31113,  32963,  34923,  36999,
    39200,  41530,  44000,  46616,  49388,  52325,  55437,  58733,  62225,  65926,  69846,
    73999,  78399,  83061,  88000,  93233,  98777,  104650, 110873, 117466, 124451, 131851,
    139691, 147998, 156798, 166122, 176000, 186466, 197553, 209300, 221746, 234932, 248902,
    263702, 279383, 295996, 313596, 332244, 352000, 372931, 395107, 418601, 443492, 469864,
    497803, 527404, 558765, 591991, 627193, 664488, 704000, 745862, 790213, 837202,
};

int SoundSync::noteFrequency(int note) {
    return note >= 0 && note < notes ? frequencytable[note] : 0;
}

void SoundSync::init(int note, int length, int lvl) {
    SoundSyncNull::init(note, length, lvl);
    frequency = noteFrequency(note);
}

int SoundSync::execute(int* budget) {
    if (avail <= 0) {
        return 0;
    }
    // The slice is counted even when outputBlock sends nothing, so a note lasts equally long with
    // sound off.
    --avail;
    *budget = -1;
    outputBlock();
    return 1;
}

int SoundSync::amplitude() const {
    // The register gives up to 24 bits of volume: its product with 20000 needs 64 bits.
    const long long a = static_cast<long long>(volume) * 20000 / 9;
    // Volume 9 gives 20000; volume 15 gives 33333, which is held at 32767.
    return static_cast<int>(std::clamp<long long>(a, -INT16_MAX, INT16_MAX));
}

void SoundSync::make1par64wave(unsigned char* out, int freq) {
    const double step = freq / 100.0 * 2 * std::numbers::pi / SDSound::sampleRate;
    const int amp = amplitude();
    for (int i = 0; i < SDSound::blockSamples; ++i) {
        const auto sample = static_cast<int16_t>(amp * std::sin(phase));
        const auto u = static_cast<uint16_t>(sample);
        out[2 * i] = static_cast<unsigned char>(u & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>(u >> 8);
        phase += step;
        if (phase > std::numbers::pi) {
            phase -= 2 * std::numbers::pi;
        }
    }
}

void SoundSync::outputBlock() {
    if (!outputWanted()) {
        return;
    }
    // The level only switches the tone on or off; loudness comes from volume. A rest still sends a
    // block of zeros.
    if (level != 0 && frequency > 0) {
        make1par64wave(buffer.data(), frequency);
    } else {
        buffer.fill(0);
    }
    writeBlock(buffer.data());
}

void SoundSync::serialize(Serializer& s) {
    SoundSyncNull::serialize(s);
    s.integer(frequency);
    // The phase bit for bit, so the wave goes on exactly where it was.
    auto bits = std::bit_cast<uint64_t>(phase);
    s.integer(bits);
    const double loaded = std::bit_cast<double>(bits);
    // Written as a negated test so that NaN, which fails both comparisons, is refused too.
    if (!(loaded >= -std::numbers::pi && loaded <= std::numbers::pi)) {
        throw StateException("a tone phase outside one turn");
    }
    phase = loaded;
}
