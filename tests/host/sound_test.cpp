/*
 * Exercises the two outputs for mixed sound, a WAV file and the SDL audio queue. Both take blocks
 * of fixed size through output(), which answers 0 when the block was handled and -1 when there is
 * nowhere to put it. The file tests read the bytes back and check header and samples; the SDL
 * tests choose a driver through the environment before the first block opens the device. Failures
 * to open must be logged once, however many blocks follow.
 */
#include "host/common/sdlsound.h"
#include "host/common/wavsound.h"
#include "lcd/testenv.h"
#include "sound/soundmixer.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Each byte goes through unsigned char first, as a plain char above 0x7F could be negative and its
// sign would spill into the higher bytes. The bytes 44 AC 00 00 give 0xAC44 = 44100.
uint32_t le32(const std::string& s, std::size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
uint32_t le16(const std::string& s, std::size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8;
}

// A block of rising bytes that wraps after 255. Different starts give different blocks, so a
// swapped or repeated one is noticed.
std::array<unsigned char, SDSound::blockBytes> ramp(int start) {
    std::array<unsigned char, SDSound::blockBytes> b{};
    for (std::size_t i = 0; i < b.size(); ++i) {
        b[i] = static_cast<unsigned char>(start + static_cast<int>(i));
    }
    return b;
}

// The header of a 22050 Hz mono 16-bit PCM file with dataBytes of samples.
void expectHeader(const std::string& file, uint32_t dataBytes) {
    // Stops here on a short file, before the reads at fixed offsets below.
    ASSERT_EQ(file.size(), 44u + dataBytes);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes, so it is 44 - 8 = 36 more than the data.
    EXPECT_EQ(le32(file, 4), 36u + dataBytes);
    EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(file, 16), 16u);
    EXPECT_EQ(le16(file, 20), 1u);
    EXPECT_EQ(le16(file, 22), 1u);
    EXPECT_EQ(le32(file, 24), 22050u);
    // Bytes a second: 22050 samples of 2 bytes, one channel.
    EXPECT_EQ(le32(file, 28), 44100u);
    EXPECT_EQ(le16(file, 32), 2u);
    EXPECT_EQ(le16(file, 34), 16u);
    EXPECT_EQ(file.substr(36, 4), "data");
    EXPECT_EQ(le32(file, 40), dataBytes);
}

TEST(WavSound, HeaderFixedUpAtFinishAndOnDestruction) {
    TempDir dir;
    for (bool explicitFinish : {true, false}) {
        SCOPED_TRACE(explicitFinish ? "finish" : "destruction");
        const std::string path = dir.path(explicitFinish ? "a.wav" : "b.wav");
        {
            WavSound wav(path);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(wav.output(ramp(i).data(), SDSound::blockBytes), 0);
            }
            // Read while the sound is still open, so blocks must reach the file as they come: 44 +
            // 3 * 690 = 2114 bytes. The sizes in the header are checked only after the end.
            EXPECT_EQ(TempDir::read(path).size(), 44u + 3 * 690) << "the blocks are on disk";
            if (explicitFinish) {
                wav.finish();
                // A second finish must change nothing, and the destructor follows as a third
                // ending.
                wav.finish();
                EXPECT_EQ(wav.output(ramp(9).data(), SDSound::blockBytes), -1)
                    << "nothing after finish";
            }
        }
        // The scope above has closed, so in the second round the destructor has already completed
        // the header.
        const std::string file = TempDir::read(path);
        expectHeader(file, 3 * 690);
        for (int i = 0; i < 3; ++i) {
            const auto want = ramp(i);
            EXPECT_EQ(file.substr(44 + 690 * static_cast<std::size_t>(i), 690),
                      std::string(want.begin(), want.end()));
        }
    }
}

TEST(WavSound, ARunWithoutBlocksLeavesAnEmptySound) {
    TempDir dir;
    { WavSound wav(dir.path("empty.wav")); }
    expectHeader(TempDir::read(dir.path("empty.wav")), 0);
}

TEST(WavSound, AnUnwritablePathWarnsOnce) {
    CapturedLog log(Log::LogLevel::Warning);
    TempDir dir;
    // The folder does not exist. The constructor must not throw; the failure shows in the results
    // of output().
    WavSound wav(dir.path("missing/x.wav"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(wav.output(ramp(0).data(), SDSound::blockBytes), -1);
    }
    // Finishing a sound that has no file must not add a second warning, so the log is read after
    // it.
    wav.finish();
    const std::string& text = log.text();
    const auto first = text.find("Cannot write the sound file");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("Cannot write the sound file", first + 1), std::string::npos);
}

TEST(WavSound, HoldsExactlyOneBlockPerSlice) {
    TempDir dir;
    const std::string path = dir.path("run.wav");
    {
        // Declared before the mixer that keeps a pointer to it, and therefore destroyed after it.
        WavSound wav(path);
        SoundMixer mixer;
        mixer.setSDSound(&wav);
        const auto s = mixer.openStream();
        mixer.write(s, ramp(1).data());
        mixer.write(s, ramp(2).data());
        // Only two blocks were written for ten slices. The file must still hold ten, so slices
        // without sound are filled up and the recording keeps its length: 10 * 345 samples of 2
        // bytes.
        for (int slice = 0; slice < 10; ++slice) {
            mixer.endSlice();
        }
    }
    expectHeader(TempDir::read(path), 10 * 345 * 2);
}

// SDL reads its audio driver from the environment when the audio subsystem starts.
class AudioDriver {
public:
    explicit AudioDriver(const char* name) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) {
            // Copied into a string, since the pointer from getenv may not survive the setenv
            // below.
            saved = old;
        }
        ::setenv("SDL_AUDIODRIVER", name, 1);
    }
    // Puts the old value back, or removes the variable if there was none, so later tests see the
    // environment unchanged.
    ~AudioDriver() {
        if (saved) {
            ::setenv("SDL_AUDIODRIVER", saved->c_str(), 1);
        } else {
            ::unsetenv("SDL_AUDIODRIVER");
        }
    }
    // A copy would restore the variable a second time, at the wrong moment.
    AudioDriver(const AudioDriver&) = delete;
    AudioDriver& operator=(const AudioDriver&) = delete;

private:
    std::optional<std::string> saved;
};

TEST(SDLSound, QueuesUnderTheDummyDriverAndDropsPastTheLatencyBound) {
    AudioDriver driver("dummy");
    // The driver setting is declared before the sound, so it is in force when the device opens and
    // is restored only after the sound is gone.
    CapturedLog log(Log::LogLevel::Warning);
    SDLSound sound;
    EXPECT_FALSE(sound.isOpened()) << "opened on the first block, not before";
    for (int i = 0; i < 40; ++i) {
        // A block dropped for being too late still counts as handled and returns 0.
        EXPECT_EQ(sound.output(ramp(i).data(), SDSound::blockBytes), 0);
        EXPECT_LE(sound.queuedBytes(), SDLSound::maxQueuedBytes);
    }
    EXPECT_TRUE(sound.isOpened());
    EXPECT_GT(sound.getDropped(), 0u) << "40 blocks at once are 625 ms";
    // 22050 * 2 / 10 = 4410 bytes, a tenth of a second: sound may lag behind the picture by no
    // more than that. Six blocks of 690 fit, a seventh does not.
    EXPECT_LE(SDLSound::maxQueuedBytes, 22050u * 2 / 10);
    EXPECT_EQ(log.text(), "");
}

// Muted or at volume 0 nothing reaches the device; a volume in between still plays; the
// volume stays within 0..100.
TEST(SDLSound, MuteAndVolumeZeroQueueNothing) {
    AudioDriver driver("dummy");
    SDLSound sound;
    EXPECT_EQ(sound.output(ramp(0).data(), SDSound::blockBytes), 0); // opens the device
    // Shows that a block at the default settings does reach the queue; otherwise the cases that
    // expect no growth would prove nothing.
    const uint32_t one = sound.queuedBytes();
    ASSERT_GT(one, 0u);
    const struct {
        bool muted;
        int volume;
        bool queues;
    } cases[] = {{true, 100, false}, {false, 0, false}, {false, 40, true}, {true, 40, false}};
    // Mute wins over the volume: the last case has volume 40, which plays in the third, and must
    // still queue nothing.
    for (const auto& c : cases) {
        sound.setMuted(c.muted);
        sound.setVolume(c.volume);
        const uint32_t before = sound.queuedBytes();
        // Silenced blocks also return 0, so the caller cannot mistake mute for a missing device.
        EXPECT_EQ(sound.output(ramp(1).data(), SDSound::blockBytes), 0);
        EXPECT_EQ(sound.queuedBytes() > before, c.queues) << c.muted << " " << c.volume;
    }
    sound.setVolume(250);
    EXPECT_EQ(sound.getVolume(), 100);
    sound.setVolume(-5);
    EXPECT_EQ(sound.getVolume(), 0);
}

TEST(SDLSound, NoDriverMeansSilenceAndOneWarning) {
    // Sound and log are new for each name, so each of the two must give its own single warning.
    for (const char* name : {"none", "no-such-driver"}) {
        SCOPED_TRACE(name);
        AudioDriver driver(name);
        CapturedLog log(Log::LogLevel::Warning);
        SDLSound sound;
        for (int i = 0; i < 5; ++i) {
            // Unlike a dropped or muted block, a block without a device is answered with -1, each
            // time.
            EXPECT_EQ(sound.output(ramp(i).data(), SDSound::blockBytes), -1);
        }
        EXPECT_FALSE(sound.isOpened());
        const std::string& text = log.text();
        const auto first = text.find("No sound device");
        ASSERT_NE(first, std::string::npos) << text;
        EXPECT_EQ(text.find("No sound device", first + 1), std::string::npos);
    }
}

} // namespace
