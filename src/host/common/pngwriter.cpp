/*
 * Writes 8-bit PNG files, grey or RGB, through one shared path. Grey levels are inverted first,
 * RGB bytes go as they are. The shared function checks the sizes, builds the row pointers and
 * opens the file, then hands plain pointers to a C-style function that makes the libpng calls.
 * libpng's errors come back from there as false and a text, and become exceptions only in the
 * caller, whose vectors and file handle are then destroyed normally.
 */
#include "host/common/pngwriter.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng reports errors by longjmp: keep its message and jump back into writeRows.
void onError(png_structp png, png_const_charp message) {
    // This is the error buffer given to png_create_write_struct; a longer message is cut to 255
    // characters.
    auto* text = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(text, 256, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// No object with a destructor may live in this frame, as libpng longjmps out of its calls.
// False with libpng's message in error (256 bytes).
bool writeRows(std::FILE* file, png_uint_32 width, png_uint_32 height, int colorType,
               png_bytepp rows, char* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, onError, onWarning);
    if (png == nullptr) {
        std::snprintf(error, 256, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // A libpng error in the calls below lands here as a second return from setjmp, with a nonzero
    // value. Neither png nor info is changed after setjmp, so both still hold good values to
    // destroy; info may be null here.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

namespace {

// Writes height rows of width pixels of `channels` bytes each (1: grey, 3: RGB).
void writeFile(const std::string& path, int width, int height, int channels,
               std::span<const unsigned char> pixels) {
    // Widened before multiplying, so the product is not computed in int.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
    // Tested before the file is opened, so a mismatch leaves an existing file untouched. For
    // example, 160 x 100 in RGB needs exactly 160 * 3 * 100 = 48000 bytes.
    if (width <= 0 || height <= 0 || pixels.size() != rowBytes * static_cast<std::size_t>(height)) {
        throw std::runtime_error("Cannot write the image \"" + path +
                                 "\": " + std::to_string(width) + " x " + std::to_string(height) +
                                 " does not match " + std::to_string(pixels.size() / channels) +
                                 (channels == 1 ? " levels" : " pixels"));
    }
    std::vector<png_byte> copy(pixels.begin(), pixels.end()); // libpng takes non-const rows
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // The pointers lead into copy, which must keep its size until the rows are written.
        rows[y] = copy.data() + static_cast<std::size_t>(y) * rowBytes;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        throw std::runtime_error("Cannot write the image \"" + path + "\": cannot create the file");
    }
    char error[256] = {};
    if (!writeRows(file.get(), static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                   channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, rows.data(), error)) {
        throw std::runtime_error("Cannot write the image \"" + path + "\": " + error);
    }
    // Flushing here brings out errors of data still in stdio's buffer, as FileCloser does not look
    // at what fclose returns.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()) != 0) {
        throw std::runtime_error("Cannot write the image \"" + path + "\": write error");
    }
}

} // namespace

void PngWriter::write(const std::string& path, int width, int height,
                      std::span<const unsigned char> levels) {
    // The file shows grey values, white high: the inverse of the levels.
    std::vector<png_byte> grey(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        grey[i] = static_cast<png_byte>(255 - levels[i]);
    }
    writeFile(path, width, height, 1, grey);
}

void PngWriter::writeRgb(const std::string& path, int width, int height,
                         std::span<const unsigned char> rgb) {
    writeFile(path, width, height, 3, rgb);
}
