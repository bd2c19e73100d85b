#pragma once

#include "lcd/lcdimage.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct GifFileType;

// Records the display as an animated GIF (giflib): the 102 x 64 window at a whole scale, one
// grey per level. Time goes by display updates, 1/64 s each; a picture's delay is the time
// until the next different one, in the format's hundredths of a second. Pictures that would
// last less than two hundredths (which viewers stretch) give way to the next one. Only the
// part that changed is stored. The file stays under a size, the recording under a length.
class GifRecorder {
public:
    struct Limits {
        uint64_t maxBytes = 64ull << 20;
        uint64_t maxUpdates = 64ull * 60 * 10; // ten minutes
    };
    enum class Status { Recording, LimitReached, Failed };
    static constexpr int maxScale = 8;

    // Starts a recording at path with first on show; null and the reason when it cannot.
    static std::unique_ptr<GifRecorder> open(const std::string& path, int scale,
                                             const Limits& limits, const LcdImage& first,
                                             std::string* error);
    ~GifRecorder();
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    // One display update: image is on show from now; changed false when it is the last one's.
    Status frame(const LcdImage& image, bool changed);
    // Writes the picture on show and closes the file; the reason when the file is not whole.
    std::string finish();

    // Why the recording stopped by itself (empty while it goes on).
    const std::string& problem() const { return why; }
    uint64_t updates() const { return now; }
    uint64_t bytes() const { return written; }
    int width() const { return w; }
    int height() const { return h; }

private:
    GifRecorder(int scale, const Limits& limits);
    static int writeOut(GifFileType* gif, const unsigned char* data, int length);
    // Hundredths of a second at update n.
    static uint64_t centis(uint64_t n) { return n * 100 / 64; }
    void scaleInto(const LcdImage& image, std::vector<unsigned char>& to) const;
    bool put(int delay);
    bool fail(const std::string& text);

    Limits limits;
    int w;
    int h;
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file;
    GifFileType* gif = nullptr;
    uint64_t written = 0;
    bool writeError = false;
    uint64_t now = 0;                   // display updates since the start
    uint64_t pendingFrom = 0;           // when the picture waiting to be written came on show
    std::vector<unsigned char> pending; // the picture on show, not written yet
    std::vector<unsigned char> canvas;  // what a viewer shows after the frames written
    std::vector<unsigned char> incoming;
    bool first = true;
    bool ready = false;
    bool finished = false;
    Status status = Status::Recording;
    std::string why;
};
