#pragma once

#include <span>
#include <string>

// Writes screen images as 8-bit grey PNG files, and colour ones for pictures of differences. Levels
// are the LCD's: 0 white, 255 black.
class PngWriter {
public:
    // levels holds height rows of width levels. Throws std::runtime_error naming the file when
    // the sizes do not fit the data or the file cannot be written.
    static void write(const std::string& path, int width, int height,
                      std::span<const unsigned char> levels);
    // rgb holds height rows of width red, green, blue triples (a picture of differences).
    static void writeRgb(const std::string& path, int width, int height,
                         std::span<const unsigned char> rgb);
};
