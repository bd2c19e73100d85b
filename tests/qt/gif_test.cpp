#include "gifdecoder.h"

#include "host/qt/gifrecorder.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The display at expansion e: dot (x, y) has a level made of seed.
LcdImage picture(int e, int seed) {
    LcdImage image;
    image.width = 102 * e;
    image.height = 64 * e;
    image.levels.resize(static_cast<size_t>(image.width * image.height));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            image.levels[static_cast<size_t>(y * image.width + x)] =
                static_cast<unsigned char>((x / e * 7 + y / e * 13 + seed * 31) % 256);
        }
    }
    return image;
}

// The same picture as a recording at scale s holds it.
std::vector<unsigned char> expected(int s, int seed) {
    return picture(s, seed).levels;
}

// Hundredths of a second after n display updates.
int centis(int n) {
    return n * 100 / 64;
}

class Gif : public ::testing::Test {
public:
    std::unique_ptr<GifRecorder> open(int scale, const LcdImage& first,
                                      const GifRecorder::Limits& limits = {}) {
        std::string error;
        auto r = GifRecorder::open(path, scale, limits, first, &error);
        EXPECT_NE(r, nullptr) << error;
        return r;
    }
    TempDir dir;
    std::string path = dir.path("display.gif");
};

// Each picture lasts until the next different one; the last to the end of the recording. The
// machine draws at expansion 2 and the recording is at any scale, each dot a square.
TEST_F(Gif, PicturesAtTheScaleForAsLongAsTheyWereShown) {
    for (const int scale : {1, 2, 3}) {
        auto r = open(scale, picture(2, 0));
        ASSERT_NE(r, nullptr);
        for (int n = 1; n <= 20; ++n) {
            const int seed = n < 8 ? 0 : n < 16 ? 1 : 2;
            // Update 4 repeats the picture, as a frame drawn again the same does.
            const bool changed = n == 4 || n == 8 || n == 16;
            EXPECT_EQ(r->frame(picture(2, seed), changed), GifRecorder::Status::Recording);
        }
        EXPECT_EQ(r->finish(), "");
        const DecodedGif gif = DecodedGif::read(path);
        ASSERT_EQ(gif.error, "");
        EXPECT_EQ(gif.width, 102 * scale);
        EXPECT_EQ(gif.height, 64 * scale);
        EXPECT_TRUE(gif.greyPalette);
        EXPECT_TRUE(gif.loops);
        ASSERT_EQ(gif.frames.size(), 3u) << scale;
        const int delays[] = {centis(8), centis(16) - centis(8), centis(21) - centis(16)};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(gif.frames[static_cast<size_t>(i)].levels, expected(scale, i)) << scale;
            EXPECT_EQ(gif.frames[static_cast<size_t>(i)].delay, delays[i]) << scale << " " << i;
        }
    }
}

// A new picture at every update (64 a second) is faster than a GIF is shown: a picture that
// would last less than 2/100 s gives way to the next, and the time still adds up.
TEST_F(Gif, PicturesFasterThanAViewerShowsGiveWayAndTheTimeAddsUp) {
    constexpr int updates = 30;
    auto r = open(1, picture(1, 0));
    ASSERT_NE(r, nullptr);
    for (int n = 1; n <= updates; ++n) {
        ASSERT_EQ(r->frame(picture(1, n), true), GifRecorder::Status::Recording);
    }
    ASSERT_EQ(r->finish(), "");
    const DecodedGif gif = DecodedGif::read(path);
    ASSERT_EQ(gif.error, "");
    EXPECT_EQ(gif.total(), centis(updates + 1));
    EXPECT_LT(gif.frames.size(), static_cast<size_t>(updates + 1));
    EXPECT_GT(gif.frames.size(), static_cast<size_t>(updates / 2));
    // Every frame is a picture that was on show while the frame is.
    int at = 0;
    for (const DecodedGif::Frame& f : gif.frames) {
        EXPECT_GE(f.delay, 2);
        bool shown = false;
        for (int n = 0; n <= updates; ++n) {
            shown = shown ||
                    (centis(n) < at + f.delay && centis(n + 1) > at && f.levels == expected(1, n));
        }
        EXPECT_TRUE(shown) << "frame at " << at;
        at += f.delay;
    }
    EXPECT_EQ(gif.frames.back().levels, expected(1, updates));
}

// A recording ends at its length or before the file passes its size, with the reason, and
// the file is a whole GIF.
TEST_F(Gif, LimitsStopTheRecordingWithTheFileWhole) {
    GifRecorder::Limits length;
    length.maxUpdates = 64;
    auto r = open(1, picture(1, 0), length);
    ASSERT_NE(r, nullptr);
    int n = 1;
    while (r->frame(picture(1, n / 8), n % 8 == 0) == GifRecorder::Status::Recording) {
        ++n;
    }
    EXPECT_EQ(n, 64);
    EXPECT_EQ(r->problem(), "The GIF recording reached its length limit of 1 s");
    EXPECT_EQ(r->finish(), "");
    EXPECT_EQ(DecodedGif::read(path).error, "");

    // Noise does not compress: the size limit comes first.
    GifRecorder::Limits size;
    size.maxBytes = 100 << 10;
    LcdImage noise = picture(1, 0);
    uint32_t seed = 1;
    r = open(1, noise, size);
    ASSERT_NE(r, nullptr);
    GifRecorder::Status status = GifRecorder::Status::Recording;
    for (n = 0; n < 10000 && status == GifRecorder::Status::Recording; ++n) {
        for (unsigned char& level : noise.levels) {
            seed = seed * 1103515245u + 12345u;
            level = static_cast<unsigned char>(seed >> 16);
        }
        status = r->frame(noise, true);
    }
    EXPECT_EQ(status, GifRecorder::Status::LimitReached);
    EXPECT_EQ(r->problem(), "The GIF recording reached its size limit of 100 KB");
    EXPECT_EQ(r->finish(), "");
    r.reset();
    EXPECT_LE(std::filesystem::file_size(path), size.maxBytes);
    const DecodedGif gif = DecodedGif::read(path);
    EXPECT_EQ(gif.error, "");
    EXPECT_GT(gif.frames.size(), 2u);
}

TEST_F(Gif, ABadPlaceOrScaleIsRefusedWithTheReason) {
    const struct {
        std::string path;
        int scale;
        const char* reason;
    } cases[] = {
        {dir.path("no/such/folder/x.gif"), 1, "Cannot write"},
        {dir.root(), 1, "Cannot write"},
        {dir.path("x.gif"), 0, "The scale must be 1 to 8"},
        {dir.path("x.gif"), 9, "The scale must be 1 to 8"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(GifRecorder::open(c.path, c.scale, {}, picture(2, 0), &error), nullptr) << c.path;
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    }
}

} // namespace
