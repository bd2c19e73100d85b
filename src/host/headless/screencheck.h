#pragma once

#include <span>
#include <string>
#include <vector>

// --expect-screen: the picture a run must end with, either a text picture in the --dump-screen
// format (64 lines of 102 '#' or '.') compared dot by dot, or a PNG compared with the
// screenshot level by level. A mismatch leaves a picture of the difference: matching dots
// grey, missing ones (expected, not shown) red, extra ones (shown, not expected) blue.
class ScreenCheck {
public:
    // Reads the expected picture; std::runtime_error naming the file and what is wrong.
    static ScreenCheck load(const std::string& path);

    bool isPng() const { return png; }

    struct Result {
        bool match = true;
        int missing = 0;        // dots or pixels darker in the expected picture
        int extra = 0;          // lighter there
        std::string difference; // what differs, in a few words; empty on a match
    };
    // screen: the run's text picture; levels: its screenshot, width by height (PNG only).
    Result compare(const std::string& screen, int width, int height,
                   std::span<const unsigned char> levels);
    // The picture of the difference of the last compare, written as a PNG.
    void writeDifference(const std::string& path) const;

    // The name of the picture of a mismatch: FILE.diff.png.
    static std::string differencePath(const std::string& expected) {
        return expected + ".diff.png";
    }

private:
    static constexpr int textScale = 4; // a text picture's dots, enlarged to be seen

    bool png = false;
    int width = 0; // dots of a text picture, pixels of a PNG
    int height = 0;
    std::vector<unsigned char> expected; // levels, 0 white to 255 black
    int diffWidth = 0;
    int diffHeight = 0;
    std::vector<unsigned char> diffRgb;
};
