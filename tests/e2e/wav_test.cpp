/*
 * Runs the tune example with its sound written to a WAV file, then checks that file from the
 * header inwards. The header comes first because the data size read there sets how many samples
 * are copied out. That size is next tied to the slice count on the --stats line, and last the
 * pitch of each scale note is measured from its samples.
 */
#include "headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The casts to uint8_t stop a negative char from spreading sign bits over the other bytes; the top
// byte is widened to unsigned first so that the shift cannot reach the sign bit of an int.
uint32_t le32(const std::string& b, std::size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// Frequency of samples [from, to) from their rising zero crossings.
double frequency(const std::vector<int16_t>& s, std::size_t from, std::size_t to) {
    std::size_t first = 0;
    std::size_t last = 0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings == 0) {
                first = i;
            }
            last = i;
            ++crossings;
        }
    }
    // n crossings enclose n - 1 periods: 5 crossings spread over 200 samples give 4 * 22050 / 200
    // = 441 Hz. Fewer than two give 0, which also avoids a division by zero.
    return crossings > 1 ? (crossings - 1) * 22050.0 / static_cast<double>(last - first) : 0;
}

TEST(Wav, TheTuneIsWrittenSliceBySliceAtItsFrequencies) {
    TempDir dir;
    const std::string wav = dir.path("tune.wav");
    const HeadlessRun run =
        runHeadless({"--wav", wav, "--press", "300:enter", "--stats", example("tune")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string b = TempDir::read(wav);
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(le32(b, 24), 22050u);             // sample rate
    EXPECT_EQ(static_cast<uint8_t>(b[22]), 1);  // mono
    EXPECT_EQ(static_cast<uint8_t>(b[34]), 16); // bits per sample
    EXPECT_EQ(b.substr(36, 4), "data");
    const uint32_t dataBytes = le32(b, 40);
    ASSERT_EQ(dataBytes, b.size() - 44);

    // One block of 345 samples for every slice run.
    const std::size_t at = run.out.find("slices ");
    ASSERT_NE(at, std::string::npos) << run.out;
    const unsigned long slices = std::stoul(run.out.substr(at + 7));
    EXPECT_EQ(dataBytes, slices * 345 * 2);

    std::vector<int16_t> samples(dataBytes / 2);
    // The samples are stored low byte first, so this plain copy needs a little-endian host.
    std::memcpy(samples.data(), b.data() + 44, dataBytes);
    // Each scale note lasts 16 slices; measure the middle of each, away from the joins.
    const double expected[] = {261.63, 293.66, 329.63, 349.23, 392.00, 440.00, 493.88, 523.25};
    for (int n = 0; n < 8; ++n) {
        // Note 1, for example, is measured over slices 20 to 28, which are samples 6900 up to
        // 9660.
        const std::size_t from = static_cast<std::size_t>(n * 16 + 4) * 345;
        const std::size_t to = static_cast<std::size_t>(n * 16 + 12) * 345;
        ASSERT_LE(to, samples.size());
        EXPECT_NEAR(frequency(samples, from, to), expected[n], expected[n] * 0.01) << n;
    }
}

} // namespace
