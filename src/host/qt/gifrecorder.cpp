/*
 * Turns a stream of display pictures into a GIF, one picture behind: a frame's delay is known only
 * when the next different picture comes, so the scaled picture waits in pending until then.
 * frame() counts updates, drops repeats and calls put(), which encodes the rectangle that differs
 * from canvas and brings canvas up to date. finish() writes the last waiting picture, and the
 * destructor runs it if no caller did. Bytes leave giflib through writeOut(), which keeps the
 * count that the size limit is checked against.
 */
#include "host/qt/gifrecorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

constexpr int levels = 256;

// A frame's size at worst: LZW codes of at most 12 bits, block lengths, the frame's headers.
uint64_t worstFrame(int w, int h) {
    // Twelve bits are 1.5 bytes a pixel, rounded up to 2. At scale 8 the picture is 816 x 512,
    // which gives 835648 bytes.
    return static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 2 + 64;
}

std::string sizeText(uint64_t bytes) {
    // The shifts round down: 1000000 bytes read as 976 KB.
    return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MB"
                               : std::to_string(bytes >> 10) + " KB";
}

} // namespace

GifRecorder::GifRecorder(int scale, const Limits& limits)
    : limits(limits), w(102 * scale), h(64 * scale) {}

std::unique_ptr<GifRecorder> GifRecorder::open(const std::string& path, int scale,
                                               const Limits& limits, const LcdImage& first,
                                               std::string* error) {
    if (scale < 1 || scale > maxScale) {
        *error = "The scale must be 1 to " + std::to_string(maxScale);
        return nullptr;
    }
    std::unique_ptr<GifRecorder> r(new GifRecorder(scale, limits));
    // frame() asks for room for two worst frames before it writes one, so a smaller limit would
    // stop the recording at its first change.
    if (limits.maxBytes < worstFrame(r->w, r->h) * 2) {
        *error = "The size limit leaves no room for a frame at this scale";
        return nullptr;
    }
    r->file.reset(std::fopen(path.c_str(), "wb"));
    if (!r->file) {
        *error = "Cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    int code = 0;
    // giflib hands this pointer back as UserData. It stays valid when r is returned, since the
    // unique_ptr moves and the object does not.
    r->gif = EGifOpen(r.get(), &GifRecorder::writeOut, &code);
    if (r->gif == nullptr) {
        *error = std::string("Cannot start the GIF: ") + GifErrorString(code);
        return nullptr;
    }
    // Extension blocks need GIF89, and the version goes out with the screen descriptor, so it is
    // set before that.
    EGifSetGifVersion(r->gif, true);
    std::array<GifColorType, levels> colours{};
    for (int i = 0; i < levels; ++i) {
        // Level 0 is white, 255 black, as the display shows them.
        const auto grey = static_cast<GifByteType>(255 - i);
        colours[static_cast<size_t>(i)] = {grey, grey, grey};
    }
    ColorMapObject* map = GifMakeMapObject(levels, colours.data());
    const bool ok = map != nullptr && EGifPutScreenDesc(r->gif, r->w, r->h, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // Played over and over, as a recording of a screen is.
    static constexpr unsigned char netscape[] = "NETSCAPE2.0";
    // Sub-block 1 with a 16-bit repeat count of 0, which means without end.
    static constexpr unsigned char loop[] = {1, 0, 0};
    if (!ok || EGifPutExtensionLeader(r->gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(r->gif, 11, netscape) != GIF_OK ||
        EGifPutExtensionBlock(r->gif, 3, loop) != GIF_OK ||
        EGifPutExtensionTrailer(r->gif) != GIF_OK) {
        *error = "Cannot write " + path;
        return nullptr;
    }
    // The first picture only waits here; put() writes it once its delay is known.
    r->scaleInto(first, r->pending);
    r->canvas.assign(r->pending.size(), 0);
    // The failing returns above leave this false, and the destructor's finish() then closes what
    // was opened without writing a frame.
    r->ready = true;
    return r;
}

GifRecorder::~GifRecorder() {
    if (!finished) {
        finish();
    }
}

int GifRecorder::writeOut(GifFileType* gif, const unsigned char* data, int length) {
    auto* self = static_cast<GifRecorder*>(gif->UserData);
    const size_t n = std::fwrite(data, 1, static_cast<size_t>(length), self->file.get());
    self->written += n;
    if (n != static_cast<size_t>(length)) {
        // The flag stays set, so put() and finish() can report a short write later.
        self->writeError = true;
    }
    return static_cast<int>(n);
}

void GifRecorder::scaleInto(const LcdImage& image, std::vector<unsigned char>& to) const {
    to.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    // An image without a size, or with fewer levels than its size needs, gives a blank white
    // picture instead of being read past its end.
    if (image.width <= 0 || image.height <= 0 ||
        image.levels.size() <
            static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
        std::fill(to.begin(), to.end(), 0);
        return;
    }
    // Nearest neighbour: a dot of the machine's pixels becomes exactly scale x scale.
    for (int y = 0; y < h; ++y) {
        const unsigned char* row =
            image.levels.data() + static_cast<size_t>(y * image.height / h) * image.width;
        unsigned char* out = to.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            // At scale 2 with an image 102 wide, x 0 and 1 read dot 0, x 2 and 3 read dot 1.
            out[x] = row[x * image.width / w];
        }
    }
}

bool GifRecorder::fail(const std::string& text) {
    why = text;
    return false;
}

bool GifRecorder::put(int delay) {
    // The rectangle that differs from what a viewer shows; the first frame is whole.
    int left = w;
    int top = h;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < h; ++y) {
        const size_t at = static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            if (first || pending[at + x] != canvas[at + x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // Happens when a brief picture gave way to one equal to what was written before it.
    if (right < 0) {
        left = top = right = bottom = 0; // the same picture longer: one pixel carries the time
    }
    GraphicsControlBlock gcb{};
    // Later frames cover only a rectangle, so the viewer has to keep the rest of the picture.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.DelayTime = delay;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    const int fw = right - left + 1;
    const int fh = bottom - top + 1;
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) != GIF_OK ||
        EGifPutImageDesc(gif, left, top, fw, fh, false, nullptr) != GIF_OK) {
        return fail("Cannot write the GIF");
    }
    for (int y = top; y <= bottom; ++y) {
        unsigned char* row = pending.data() + static_cast<size_t>(y) * w + left;
        if (EGifPutLine(gif, row, fw) != GIF_OK) {
            return fail("Cannot write the GIF");
        }
        // Outside the rectangle canvas already equals pending, so copying these rows makes the two
        // equal everywhere.
        std::copy(row, row + fw, canvas.data() + static_cast<size_t>(y) * w + left);
    }
    first = false;
    return !writeError || fail("Cannot write the GIF: the disk may be full");
}

GifRecorder::Status GifRecorder::frame(const LcdImage& image, bool changed) {
    if (finished) {
        return Status::Failed;
    }
    if (status != Status::Recording) {
        return status;
    }
    if (now + 1 >= limits.maxUpdates) { // the picture on show fills the last update
        why = "The GIF recording reached its length limit of " +
              std::to_string(limits.maxUpdates / 64) + " s";
        return status = Status::LimitReached;
    }
    ++now;
    if (!changed) {
        return Status::Recording;
    }
    scaleInto(image, incoming);
    if (incoming == pending) {
        return Status::Recording;
    }
    // Both times are converted from the start and then subtracted, so rounding does not add up:
    // updates 0 to 1 give 1 hundredth, 0 to 2 give 3, 0 to 64 exactly 100. Below 2 the waiting
    // picture is replaced further down while pendingFrom stays, so its successor takes over its
    // time.
    const uint64_t since = centis(now) - centis(pendingFrom);
    if (since >= 2) {
        // Room for this frame and the last one, which finish() writes.
        if (written + 2 * worstFrame(w, h) > limits.maxBytes) {
            why = "The GIF recording reached its size limit of " + sizeText(limits.maxBytes);
            return status = Status::LimitReached;
        }
        if (!put(static_cast<int>(std::min<uint64_t>(since, 0xffff)))) {
            return status = Status::Failed;
        }
        pendingFrom = now;
    }
    pending.swap(incoming);
    return Status::Recording;
}

std::string GifRecorder::finish() {
    if (finished) {
        return writeError ? "Cannot write the GIF: the disk may be full" : std::string();
    }
    // Set before the work, so that the destructor does not write a second time.
    finished = true;
    if (!ready) { // open() gave up: no frames
        if (gif != nullptr) {
            EGifCloseFile(gif, nullptr);
        }
        return {};
    }
    // The picture on show lasts to the end of this update.
    const uint64_t last = centis(now + 1) - centis(pendingFrom);
    // The delay field has 16 bits, hence the upper bound of 65535.
    bool ok = put(static_cast<int>(std::clamp<uint64_t>(last, 2, 0xffff)));
    int code = 0;
    // The close stands first in the expression so that it runs even when put() failed.
    ok = EGifCloseFile(gif, &code) == GIF_OK && ok;
    gif = nullptr;
    ok = std::fflush(file.get()) == 0 && ok && !writeError;
    // release() takes the file from its closer, so it is closed once and the result of fclose can
    // be checked.
    ok = std::fclose(file.release()) == 0 && ok;
    return ok ? std::string() : "Cannot write the GIF: the disk may be full";
}
