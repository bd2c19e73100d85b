#pragma once

#include <string>
#include <vector>

// Reads a PNG file as grey levels in the LCD's sense (0 white, 255 black), whatever its colour
// type: what --expect-screen compares with a screenshot.
class PngReader {
public:
    // Pictures wider or taller than this are refused: a screen is at most a few hundred dots.
    static constexpr int sizeLimit = 4096;

    struct Image {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> levels; // height rows of width levels
    };
    // Throws std::runtime_error naming the file and the problem.
    static Image read(const std::string& path);
    // Whether bytes start with the PNG signature.
    static bool isPng(const std::string& bytes);
};
