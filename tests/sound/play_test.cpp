/*
 * Runs short assembly programs on the emulated machine and listens to what comes out of the
 * captured device. The programs call the ROM services for the buzzer and for a background melody,
 * the tests advance the machine slice by slice, and the recorded blocks are then checked for
 * length and pitch. Pitch is measured from the samples themselves and compared with SoundSync's
 * frequency table.
 */
#include "capturesound.h"
#include "sound/sound.h"
#include "sound/soundsync.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Pushes a2 and calls the ROM service entry through it with d0 = function.
std::string bios(uint32_t function) {
    return " mov " + std::to_string(function) +
           ",d0\n add -4,a3\n mov a2,(0,a3)\n mov 0x80200,a2\n jsr (a2)\n";
}

// The values go into d1 and d2 before the call sequence, which itself changes only d0, a2 and a3.
std::string buzzinit(int volume, int tempo) {
    return " mov " + std::to_string(volume) + ",d1\n mov " + std::to_string(tempo) + ",d2\n" +
           bios(0xB1D);
}

// Frequency from the upward zero crossings, placed between samples by linear interpolation.
double measureHz(const std::vector<int16_t>& s) {
    std::vector<double> up;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            // From -100 at sample 4 to 300 at sample 5 the crossing is at 4 + 100 / 400 = 4.25.
            // The condition above makes the difference positive, so the division cannot be by
            // zero.
            up.push_back(static_cast<double>(i - 1) +
                         -s[i - 1] / static_cast<double>(s[i] - s[i - 1]));
        }
    }
    // One crossing gives no period to measure, so silence comes out as 0 Hz.
    if (up.size() < 2) {
        return 0;
    }
    // Three crossings enclose two periods, hence the count less one.
    return static_cast<double>(up.size() - 1) * SDSound::sampleRate / (up.back() - up.front());
}

class Play : public SoundFixture {
public:
    int players() {
        int n = 0;
        for (auto& m : *taviko->getThreadList()) {
            // Threads of other types give a null pointer from the cast and add nothing.
            n += dynamic_cast<Sound*>(m.get()) != nullptr;
        }
        return n;
    }
    // One slice of the machine: the thread list, the mixer, the ticks, the display.
    void runSlice() { taviko->runSlice(); }
    // The runs of blocks that are not silent.
    std::vector<std::vector<int16_t>> sounds() const {
        // A silent block ends the current run, and the next block with sound starts a new one. Two
        // tones without a silent block between them would come out as one.
        std::vector<std::vector<int16_t>> out;
        bool inside = false;
        for (const auto& b : device.blocks) {
            if (CaptureSound::silent(b)) {
                inside = false;
                continue;
            }
            if (!inside) {
                out.emplace_back();
            }
            inside = true;
            out.back().insert(out.back().end(), b.begin(), b.end());
        }
        return out;
    }
};

TEST_F(Play, ScaleThroughTheBuzzer) {
    // Each tone, then a button wait; the test presses a button once the tone is over.
    const int notes[] = {0, 11, 23, 26, 28, 30, 33, 35, 47, 59, 71, 86};
    const int tempo = 2;
    const int length = 6;
    std::string program = buzzinit(9, tempo);
    for (int n : notes) {
        // The second value packs level and length into one byte, as in the melody's data: 0x90 | 6
        // is 0x96, level 9 and length 6.
        program += " mov " + std::to_string(n) + ",d1\n mov " + std::to_string(0x90 | length) +
                   ",d2\n" + bios(0x21D) + bios(0x117);
    }
    program += "l: bra l\n";
    load(program);
    startMain();
    for (int s = 0; s < 400; ++s) {
        runSlice();
        // Waits for both the end of the tone and the program's button wait. A key sent earlier
        // could start the next tone without a silent block in front of it.
        if (players() == 0 && mainState() == threadstate::waitingButton) {
            keys().enQueueKey(0x2008);
        }
    }
    const auto tones = sounds();
    ASSERT_EQ(tones.size(), std::size(notes));
    for (std::size_t i = 0; i < tones.size(); ++i) {
        SCOPED_TRACE(notes[i]);
        // Tempo times length is the number of blocks, 2 * 6 = 12, and each holds 345 samples.
        EXPECT_EQ(tones[i].size(), static_cast<std::size_t>(tempo * length * 345));
        // The table is in hundredths of a hertz. The measured pitch may be off by one percent.
        const double want = SoundSync::frequencytable[notes[i]] / 100.0;
        EXPECT_NEAR(measureHz(tones[i]), want, want / 100);
    }
    EXPECT_EQ(device.blocks.size(), 400u) << "one block for every slice";
}

TEST_F(Play, MelodyAlongsideTheProgram) {
    struct Note {
        int note, level, length;
    };
    // Covers the special values too: a length of 0 plays as 16, and a level of 0 is a rest.
    const Note melody[] = {{35, 9, 4}, {47, 9, 2}, {40, 5, 0}, {0, 0, 3},
                           {23, 9, 8}, {86, 9, 2}, {59, 1, 1}};
    const int tempo = 3;
    for (std::size_t i = 0; i < std::size(melody); ++i) {
        ram()[0x9000 + 2 * i] = static_cast<unsigned char>(melody[i].note);
        // Level 9 with length 4 becomes 0x94. Each note takes two bytes, and a pair of 0xFF bytes
        // ends the melody.
        ram()[0x9001 + 2 * i] = static_cast<unsigned char>(melody[i].level << 4 | melody[i].length);
    }
    ram()[0x9000 + 2 * std::size(melody)] = 0xFF;
    ram()[0x9001 + 2 * std::size(melody)] = 0xFF;
    // The program counts on in a loop while the melody plays.
    load(buzzinit(9, tempo) + " mov 0x9000,a0\n" + bios(0xE1D) +
         " mov 0x9100,a0\n mov 0,d0\nl: add 1,d0\n movb d0,(a0)\n bra l\n");
    startMain();
    // The lengths add up to 36, so at tempo 3 the melody needs 108 blocks, well within 300 slices.
    for (int s = 0; s < 300; ++s) {
        runSlice();
    }
    EXPECT_EQ(players(), 0);
    EXPECT_NE(ram()[0x9100], 0) << "the program ran on";

    // The melody's first note is audible, so the first block with sound marks its start.
    std::size_t first = 0;
    while (first < device.blocks.size() && CaptureSound::silent(device.blocks[first])) {
        ++first;
    }
    std::size_t at = first;
    for (const Note& n : melody) {
        SCOPED_TRACE(n.note);
        // The third note has length 0 and so takes 3 * 16 = 48 blocks.
        const std::size_t blocks = static_cast<std::size_t>(tempo * (n.length ? n.length : 16));
        const auto samples = device.samples(at, at + blocks);
        // samples() returns less when the recording ends early, so this also shows that the note
        // was played in full.
        ASSERT_EQ(samples.size(), blocks * 345);
        if (n.level == 0) {
            EXPECT_TRUE(CaptureSound::silent(samples));
        } else {
            const double want = SoundSync::frequencytable[n.note] / 100.0;
            EXPECT_NEAR(measureHz(samples), want, want / 100);
        }
        at += blocks;
    }
    EXPECT_TRUE(CaptureSound::silent(device.samples(at))) << "nothing after the end marker";
}

} // namespace
