/*
 * Checks the pitch table, the single-tone player and the melody player by the blocks of samples
 * they make. A player puts its blocks into the machine's mixer as it is executed, and each
 * endSlice call hands one block to the capture device. The tests therefore run a player to its end
 * first, call endSlice afterwards and only then look at the captured blocks. A sounding tone uses
 * up the slice budget, while a melody leaves it to the other threads.
 */
#include "capturesound.h"
#include "sound/soundasync.h"
#include "sound/soundsync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// Table entries are hundredths of a hertz, so 44000 at note 35 is 440 Hz. Twelve notes make an
// octave: note 47 doubles it to 88000, and note 11, two octaves down, is a quarter, 11000.
TEST(FrequencyTable, FollowsEqualTemperamentFromA440) {
    for (int n = 0; n < SoundSync::notes; ++n) {
        EXPECT_EQ(SoundSync::frequencytable[n], std::lround(44000 * std::pow(2.0, (n - 35) / 12.0)))
            << n;
    }
    EXPECT_EQ(SoundSync::frequencytable[0], 5827);
    EXPECT_EQ(SoundSync::frequencytable[11], 11000);
    EXPECT_EQ(SoundSync::frequencytable[35], 44000);
    EXPECT_EQ(SoundSync::frequencytable[47], 88000);
    EXPECT_EQ(SoundSync::frequencytable[86], 837202);
}

class Tone : public SoundFixture {
public:
    // Runs the player like the thread list does, one execute per slice, and counts the slices.
    int play(Threadable& p, int limit = 10000) {
        // Only executes that still sounded are counted; the last one, which returns 0, is not. The
        // limit keeps a tone that never finishes from hanging the test.
        int slices = 0;
        for (;;) {
            int budget = 1000;
            if (p.execute(&budget) == 0) {
                EXPECT_EQ(budget, 1000) << "a finished tone leaves the budget alone";
                return slices;
            }
            EXPECT_EQ(budget, -1) << "a sounding tone ends the slice";
            if (++slices > limit) {
                return slices;
            }
        }
    }
};

TEST_F(Tone, DurationIsTempoTimesLength) {
    struct Case {
        int tempo, length, slices;
    };
    // A length of 0 counts as 16, so 8 x 0 lasts 8 * 16 = 128 slices and 2 x 0 lasts 32. Length 16
    // itself gives 3 * 16 = 48, and tempo 0 gives no slices at all.
    for (const Case c : {Case{8, 0, 128}, Case{8, 1, 8}, Case{1, 15, 15}, Case{3, 16, 48},
                         Case{0, 5, 0}, Case{2, 0, 32}}) {
        SCOPED_TRACE(testing::Message() << c.tempo << " x " << c.length);
        device.blocks.clear();
        SoundSyncNull silent(taviko.get(), c.tempo, 9);
        silent.init(35, c.length, 9);
        EXPECT_EQ(play(silent), c.slices);
        EXPECT_TRUE(device.blocks.empty()) << "the null player makes no sound";

        SoundSync tone(taviko.get(), c.tempo, 9);
        tone.init(35, c.length, 9);
        EXPECT_EQ(play(tone), c.slices);
        // The mixer delivers one block per endSlice, so as many calls as the tone had slices must
        // bring out all of its blocks.
        for (int i = 0; i < c.slices; ++i) {
            taviko->getSoundMixer()->endSlice();
        }
        ASSERT_EQ(device.blocks.size(), static_cast<std::size_t>(c.slices));
        for (int length : device.lengths) {
            // 345 samples of 16 bits each.
            EXPECT_EQ(length, 690);
        }
    }
}

TEST_F(Tone, BlocksOnlyWithSoundOnAndADevice) {
    struct Case {
        const char* name;
        bool soundOn, attached;
        int level, volume, note;
        bool audible;
    };
    const Case cases[] = {
        {"sound", true, true, 9, 9, 35, true},
        {"sound off", false, true, 9, 9, 35, false},
        {"no device", true, false, 9, 9, 35, false},
        {"level 0 is a rest", true, true, 0, 9, 35, false},
        {"volume 0 is silence", true, true, 9, 0, 35, false},
        {"note 87 is past the table", true, true, 9, 9, 87, false},
        {"note 255", true, true, 9, 9, 255, false},
        {"negative note", true, true, 9, 9, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.blocks.clear();
        // All cases share one machine, so the option and the device are set afresh for each of
        // them.
        taviko->getDeviceState().getOption().set_enable_sound(c.soundOn);
        taviko->setSDSound(c.attached ? &device : nullptr);
        {
            SoundSync tone(taviko.get(), 2, c.volume);
            tone.init(c.note, 3, c.level);
            EXPECT_EQ(play(tone), 6) << "the timing stays";
        }
        // Attached again even for the case without a device: the capture has to be there when
        // endSlice delivers, or there would be no blocks to count.
        taviko->setSDSound(&device);
        for (int i = 0; i < 6; ++i) {
            taviko->getSoundMixer()->endSlice();
        }
        ASSERT_EQ(device.blocks.size(), 6u) << "one block per slice, silent or not";
        EXPECT_EQ(!CaptureSound::silent(device.samples()), c.audible);
    }
}

TEST_F(Tone, WaveAtNote35) {
    SoundSync tone(taviko.get(), 1, 9);
    EXPECT_EQ(tone.amplitude(), 20000);
    unsigned char block[SDSound::blockBytes];
    tone.make1par64wave(block, 44000);
    // Radians the sine advances per sample, for 440 Hz at 22050 samples a second.
    const double step = 2 * pi * 440 / 22050;
    // The phase is kept wrapped to within half a turn of zero. 345 samples are about 6.884 turns,
    // so what remains is about -0.116 turns, or -0.727 radians.
    EXPECT_NEAR(tone.getPhase(), std::remainder(345 * step, 2 * pi), 1e-9);
    const auto s = decode(block, SDSound::blockSamples);
    for (int i = 0; i < SDSound::blockSamples; ++i) {
        EXPECT_NEAR(s[i], 20000 * std::sin(i * step), 1.0) << i;
    }
}

TEST_F(Tone, PhaseCarriesAcrossBlocksAndNotes) {
    // A melody whose notes change mid-stream: no step between neighbouring samples larger than
    // the faster note advances in one sample.
    const unsigned char data[] = {35, 0x93, 47, 0x91, 0, 0x92, 86, 0x91, 0xFF, 0xFF};
    std::memcpy(ram() + 0x9000, data, sizeof data);
    {
        // The melody is gone before the first endSlice; the blocks it queued must still come out
        // of the mixer.
        SoundAsync melody(taviko.get(), 1, 9, 0x9000);
        int budget = 0;
        while (melody.execute(&budget) != 0) {
        }
    }
    for (int i = 0; i < 7; ++i) {
        taviko->getSoundMixer()->endSlice();
    }
    ASSERT_EQ(device.blocks.size(), 7u);
    const int notes[] = {35, 35, 35, 47, 0, 0, 86};
    for (std::size_t b = 0; b < device.blocks.size(); ++b) {
        const auto here = device.blocks[b];
        std::vector<int16_t> joined = here;
        if (b > 0) {
            joined.insert(joined.begin(), device.blocks[b - 1].back()); // across the boundary
        }
        // The step over the boundary may still advance at the previous note's speed, so the higher
        // of the two notes sets the limit.
        const int fastest = std::max(notes[b], b > 0 ? notes[b - 1] : 0);
        const double step = SoundSync::frequencytable[fastest] / 100.0 * 2 * pi / 22050;
        // Two sines d radians apart differ by at most d, and never by more than 2. Note 86
        // advances about 2.39 radians per sample, so there the cap of 2 applies. The extra 1
        // allows for rounding to whole samples.
        const double limit = 20000 * std::min(step, 2.0) + 1;
        for (std::size_t i = 1; i < joined.size(); ++i) {
            EXPECT_LE(std::abs(joined[i] - joined[i - 1]), limit) << "block " << b << " " << i;
        }
    }
}

TEST_F(Tone, LoudVolumesAreHeldInTheSampleRange) {
    struct Case {
        int volume, amplitude;
    };
    // The amplitude grows by 20000 / 9 per volume step: 10 gives 22222 and 14 gives 31111. Volume
    // 15 would give 33333, beyond a 16-bit sample, and is held at 32767, as is any larger volume.
    for (const Case c :
         {Case{10, 22222}, Case{14, 31111}, Case{15, 32767}, Case{0xFFFFFF, 32767}}) {
        SCOPED_TRACE(c.volume);
        SoundSync tone(taviko.get(), 1, c.volume);
        EXPECT_EQ(tone.amplitude(), c.amplitude);
        unsigned char block[SDSound::blockBytes];
        tone.make1par64wave(block, 44000);
        const auto s = decode(block, SDSound::blockSamples);
        const double step = 2 * pi * 440 / 22050;
        for (int i = 0; i < SDSound::blockSamples; ++i) {
            // A wrapped sample would have the wrong sign.
            EXPECT_NEAR(s[i], c.amplitude * std::sin(i * step), 1.0) << i;
        }
    }
}

class Melody : public SoundFixture {
public:
    // Creation plus every later execute until the player is over; the blocks it made.
    std::size_t run(unsigned long address, int tempo, int* slices = nullptr) {
        device.blocks.clear();
        {
            SoundAsync melody(taviko.get(), tempo, 9, address);
            int n = 0;
            int budget = 1000;
            // The state is looked at first because a melody can already be over when it is
            // created, for example when its data starts with the marker.
            while (*melody.getState() != threadstate::ended && melody.execute(&budget) != 0) {
                EXPECT_EQ(budget, 1000) << "a melody plays alongside";
                ++n;
            }
            if (slices) {
                *slices = n;
            }
        }
        // 200 slices are more than any melody here needs; the mixer fills the rest with silent
        // blocks.
        for (int i = 0; i < 200; ++i) {
            taviko->getSoundMixer()->endSlice();
        }
        // Counts up to the last block with sound in it. Silence before or between notes is
        // included, but rests at the very end are not.
        std::size_t made = 0;
        for (std::size_t i = 0; i < device.blocks.size(); ++i) {
            if (!CaptureSound::silent(device.blocks[i])) {
                made = i + 1;
            }
        }
        return made;
    }
};

TEST_F(Melody, EndsAtItsMarkerOrAtTheEndOfDeviceRam) {
    struct Case {
        const char* name;
        unsigned long address;
        std::vector<unsigned char> data;
        std::size_t blocks;
    };
    const Case cases[] = {
        {"marker first", 0x9000, {0xFF, 0xFF}, 0},
        {"two notes", 0x9000, {35, 0x92, 36, 0x91, 0xFF, 0xFF}, 6},
        {"0xFF alone is a note past the table", 0x9000, {0xFF, 0x91, 35, 0x91, 0xFF, 0xFF}, 4},
        {"no marker before the end of RAM", 0x11FFFC, {35, 0x91, 36, 0x91}, 4},
        {"last byte of RAM", 0x11FFFF, {35}, 0},
        {"outside RAM", 0x200000, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's notes, so that a melody running past its own data would not
        // find old ones.
        std::memset(ram() + 0x9000, 0, 16);
        for (std::size_t i = 0; i < c.data.size(); ++i) {
            ram()[c.address + i] = c.data[i];
        }
        // At tempo 2, lengths 2 and 1 give (2 + 1) * 2 = 6 blocks. A pair that does not fit before
        // 0x120000 is not played, so the lone byte at 0x11FFFF gives none.
        EXPECT_EQ(run(c.address, 2), c.blocks);
    }
}

TEST_F(Melody, FirstTwoBlocksAtCreation) {
    const unsigned char data[] = {35, 0x93, 0xFF, 0xFF};
    std::memcpy(ram() + 0x9000, data, sizeof data);
    SoundAsync melody(taviko.get(), 1, 9, 0x9000);
    // The first pair has been read, and two of its three blocks are already made, which leaves
    // one. The first execute makes that one; the second meets the marker and ends the melody.
    EXPECT_EQ(melody.getCur(), 0x9002u);
    EXPECT_EQ(melody.getAvail(), 1);
    const SoundMixer& mixer = *taviko->getSoundMixer();
    EXPECT_EQ(mixer.streamCount(), 1u);
    int budget = 0;
    EXPECT_EQ(melody.execute(&budget), 1);
    EXPECT_EQ(melody.execute(&budget), 0);
    EXPECT_EQ(*melody.getState(), threadstate::ended);
}

TEST_F(Melody, RestsAreSilentBlocks) {
    // The high four bits of 0x01 are level 0, so note 35 is not heard but still takes 1 * 3
    // blocks.
    const unsigned char data[] = {35, 0x01, 0xFF, 0xFF};
    std::memcpy(ram() + 0x9000, data, sizeof data);
    int slices = 0;
    EXPECT_EQ(run(0x9000, 3, &slices), 0u);
    EXPECT_EQ(slices, 1) << "three blocks, two of them at creation";
    EXPECT_EQ(device.blocks.size(), 200u);
}

} // namespace
