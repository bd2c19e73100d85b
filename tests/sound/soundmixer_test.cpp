/*
 * Checks how queued blocks from several streams become one block for the device in each slice. The
 * first tests feed the mixer constant blocks, so a single sample shows what was added. The later
 * ones drive real SoundSync tones through the machine's own mixer. One test leaves the mixer out
 * and checks how the device base class opens the device.
 */
#include "capturesound.h"
#include "sound/soundmixer.h"
#include "sound/soundsync.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// A full block with the same sample throughout, low byte first, as the device expects it.
std::array<unsigned char, SDSound::blockBytes> constant(int16_t value) {
    std::array<unsigned char, SDSound::blockBytes> b{};
    const auto u = static_cast<uint16_t>(value);
    for (std::size_t i = 0; i < b.size(); i += 2) {
        b[i] = static_cast<unsigned char>(u & 0xFF);
        b[i + 1] = static_cast<unsigned char>(u >> 8);
    }
    return b;
}

// The first sample of every block the device got.
std::vector<int> firstSamples(const CaptureSound& d) {
    std::vector<int> v;
    for (const auto& b : d.blocks) {
        // One sample can stand for the whole block because the tests using this write constant
        // blocks. The block must not be empty.
        v.push_back(b.front());
    }
    return v;
}

TEST(SoundMixer, StreamsPlayTogetherEachInItsOrder) {
    CaptureSound device;
    SoundMixer mixer;
    mixer.setSDSound(&device);
    const auto a = mixer.openStream();
    const auto b = mixer.openStream();
    for (int16_t v : {1, 2, 3}) {
        EXPECT_TRUE(mixer.write(a, constant(v).data()));
    }
    for (int16_t v : {10, 20}) {
        EXPECT_TRUE(mixer.write(b, constant(v).data()));
    }
    mixer.closeStream(a); // its queued blocks still play
    // Stream a has three blocks and b has two, giving 1 + 10, 2 + 20 and 3 alone. The last two
    // slices find nothing queued and still send a block of zeros.
    for (int i = 0; i < 5; ++i) {
        mixer.endSlice();
    }
    EXPECT_EQ(firstSamples(device), (std::vector<int>{11, 22, 3, 0, 0}));
    for (const auto& block : device.blocks) {
        EXPECT_EQ(block.size(), 345u);
        EXPECT_EQ(block.front(), block.back());
    }
    EXPECT_EQ(mixer.streamCount(), 1u) << "the closed one is gone once played";
    // This stream has no blocks left, so it disappears at once, and a later write to it is
    // refused.
    mixer.closeStream(b);
    EXPECT_EQ(mixer.streamCount(), 0u);
    EXPECT_FALSE(mixer.write(b, constant(1).data()));
}

TEST(SoundMixer, Saturates) {
    struct Case {
        int16_t x, y;
        int sum;
    };
    // 30000 + 30000 must stop at 32767, where keeping only the low 16 bits would give -5536. The
    // last two cases stay in range and must come out exact.
    for (const Case c : {Case{30000, 30000, 32767}, Case{-30000, -30000, -32768},
                         Case{32767, -32768, -1}, Case{-20000, 5000, -15000}}) {
        CaptureSound device;
        SoundMixer mixer;
        mixer.setSDSound(&device);
        const auto a = mixer.openStream();
        const auto b = mixer.openStream();
        mixer.write(a, constant(c.x).data());
        mixer.write(b, constant(c.y).data());
        mixer.endSlice();
        EXPECT_EQ(firstSamples(device), std::vector<int>{c.sum}) << c.x << " + " << c.y;
    }
}

TEST(SoundMixer, StreamsAreBoundedAndDrainWithoutADevice) {
    SoundMixer mixer;
    const auto a = mixer.openStream();
    int taken = 0;
    // The ten writes beyond the limit are refused and leave the queue as it was.
    for (std::size_t i = 0; i < SoundMixer::maxQueuedBlocks + 10; ++i) {
        taken += mixer.write(a, constant(1).data()) ? 1 : 0;
    }
    EXPECT_EQ(taken, static_cast<int>(SoundMixer::maxQueuedBlocks));
    mixer.endSlice();
    // The slice takes one block from the queue even with no device attached, so a program without
    // sound output does not stay stuck behind a full queue.
    EXPECT_EQ(mixer.queuedBlocks(a), SoundMixer::maxQueuedBlocks - 1);
}

TEST(SDSound, OpensOnceAndReportsARefusingDevice) {
    CaptureSound device;
    const auto block = constant(5);
    device.refuse = true;
    // The refusal comes back to the caller, and the block is not written.
    EXPECT_EQ(device.output(block.data(), 690), -1);
    EXPECT_FALSE(device.isOpened());
    EXPECT_TRUE(device.blocks.empty());
    device.refuse = false;
    EXPECT_EQ(device.output(block.data(), 690), 0);
    EXPECT_EQ(device.output(block.data(), 690), 0);
    EXPECT_EQ(device.opens, 2) << "asked again after a refusal, then kept open";
    EXPECT_EQ(device.blocks.size(), 2u);
}

class Mixing : public SoundFixture {};

TEST_F(Mixing, OverlappingTonesAreHeardTogether) {
    // Each tone alone, then both at once: the sum, sample by sample.
    auto render = [this](bool first, bool second) {
        device.blocks.clear();
        // New tones for each run, so all three renderings start at the same point of the wave.
        // Otherwise the sums could not be compared sample by sample.
        SoundSync a(taviko.get(), 1, 4);
        SoundSync b(taviko.get(), 1, 4);
        // The second argument sets how long the tone lasts: here 4 blocks for a and 2 for b, so
        // within the five slices they overlap, then a plays alone, then both are silent.
        a.init(35, 4, 9);
        b.init(42, 2, 9);
        for (int slice = 0; slice < 5; ++slice) {
            int budget = 0;
            if (first) {
                a.execute(&budget);
            }
            if (second) {
                b.execute(&budget);
            }
            taviko->getSoundMixer()->endSlice();
        }
        return device.samples();
    };
    const auto a = render(true, false);
    const auto b = render(false, true);
    const auto both = render(true, true);
    ASSERT_EQ(both.size(), 5u * 345);
    ASSERT_EQ(a.size(), both.size());
    for (std::size_t i = 0; i < both.size(); ++i) {
        // Plain addition holds only while the sum fits in 16 bits. The constructor's last argument
        // is 4 here; with 9, as in the next test, two tones reach the limits.
        ASSERT_EQ(both[i], a[i] + b[i]) << i;
    }
    // 690 counts samples here, the two blocks of 345 that b plays.
    EXPECT_FALSE(CaptureSound::silent(std::vector<int16_t>(b.begin(), b.begin() + 690)));
    EXPECT_TRUE(CaptureSound::silent(std::vector<int16_t>(b.begin() + 690, b.end())));
}

TEST_F(Mixing, TwoLoudTonesSaturate) {
    SoundSync a(taviko.get(), 1, 9);
    SoundSync b(taviko.get(), 1, 9);
    a.init(35, 1, 9);
    // Same settings as the first tone, so the peaks fall on the same samples and add up beyond the
    // range in both directions within a single block.
    b.init(35, 1, 9);
    int budget = 0;
    a.execute(&budget);
    b.execute(&budget);
    taviko->getSoundMixer()->endSlice();
    ASSERT_EQ(device.blocks.size(), 1u);
    int16_t top = 0;
    int16_t bottom = 0;
    for (int16_t s : device.blocks[0]) {
        top = std::max(top, s);
        bottom = std::min(bottom, s);
    }
    EXPECT_EQ(top, 32767);
    EXPECT_EQ(bottom, -32768);
}

} // namespace
