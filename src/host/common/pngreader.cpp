/*
 * Reads a PNG through libpng's simplified API in two steps: the first gets the header, the second
 * decodes the pixels. Between them the size is checked, and the output format and buffer are set
 * from it. Failures at each step leave as exceptions built by one lambda, and a guard object frees
 * libpng's state.
 */
#include "host/common/pngreader.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// Frees what libpng's simplified reader holds, on every way out.
struct ImageFreer {
    void operator()(png_image* image) const { png_image_free(image); }
};

} // namespace

bool PngReader::isPng(const std::string& bytes) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is tested first, since memcmp reads eight bytes.
    return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}

PngReader::Image PngReader::read(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const std::unique_ptr<png_image, ImageFreer> release(&image);
    const auto fail = [&](const std::string& why) {
        return std::runtime_error("Cannot read the image \"" + path + "\": " + why);
    };
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        throw fail(image.message);
    }
    // Checked before the buffer is sized, so levels takes at most 4096 * 4096 = 16777216 bytes.
    if (image.width == 0 || image.height == 0 || image.width > sizeLimit ||
        image.height > sizeLimit) {
        throw fail(std::to_string(image.width) + " x " + std::to_string(image.height) +
                   " is not the size of a screen");
    }
    // Set after the header is read, which fills in the file's own format; libpng then converts to
    // one grey byte per pixel.
    image.format = PNG_FORMAT_GRAY;
    Image out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.levels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, out.levels.data(), 0, nullptr) == 0) {
        throw fail(image.message);
    }
    for (unsigned char& level : out.levels) {
        level = static_cast<unsigned char>(255 - level); // grey, white high, to levels
    }
    return out;
}
