/*
 * Compares the final screen of a run with an expected picture, which is either a PNG or a text of
 * 64 lines of '#' and '.'. load() tells the two apart by content and keeps the expected levels.
 * compare() sets them against the screenshot's levels or the screen's text accordingly, counts the
 * differing dots and paints them into a buffer. writeDifference() saves that buffer, so it needs a
 * compare() before it.
 */
#include "host/headless/screencheck.h"

#include "host/common/boundedread.h"
#include "host/common/pngreader.h"
#include "host/common/pngwriter.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {

constexpr int screenWidth = 102;
constexpr int screenHeight = 64;

// One text picture's dots as levels (0 off, 255 on); none when it is not one.
bool parseText(const std::string& text, std::vector<unsigned char>& levels, std::string* why) {
    levels.assign(screenWidth * screenHeight, 0);
    std::size_t at = 0;
    for (int y = 0; y < screenHeight; ++y) {
        const std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        // Drops the '\r' of a Windows line ending, so such files are accepted too.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() != screenWidth || line.find_first_not_of("#.") != std::string::npos) {
            *why = "line " + std::to_string(y + 1) + " is not 102 characters of '#' and '.'";
            return false;
        }
        for (int x = 0; x < screenWidth; ++x) {
            levels[static_cast<std::size_t>(y * screenWidth + x)] = line[x] == '#' ? 255 : 0;
        }
        if (end == std::string::npos) {
            if (y != screenHeight - 1) {
                *why = "it has " + std::to_string(y + 1) + " lines, not 64";
                return false;
            }
            return true;
        }
        at = end + 1;
    }
    // Blank lines after the picture are accepted; anything else there is an error.
    if (text.find_first_not_of("\r\n", at) != std::string::npos) {
        *why = "it has more than 64 lines";
        return false;
    }
    return true;
}

} // namespace

ScreenCheck ScreenCheck::load(const std::string& path) {
    // A text picture is 6,592 bytes; a PNG of an enlarged screen a few kilobytes more.
    constexpr std::size_t limit = std::size_t{64} << 20;
    const BoundedRead file = BoundedRead::file(path, limit);
    if (!file.opened) {
        throw std::runtime_error("Cannot read the expected screen \"" + path + "\"");
    }
    if (file.tooLarge) {
        throw std::runtime_error("The expected screen \"" + path + "\" is too large");
    }
    const std::string& bytes = file.bytes;
    ScreenCheck check;
    if (PngReader::isPng(bytes)) {
        PngReader::Image image = PngReader::read(path);
        check.png = true;
        check.width = image.width;
        check.height = image.height;
        check.expected = std::move(image.levels);
        return check;
    }
    std::string why;
    if (!parseText(bytes, check.expected, &why)) {
        throw std::runtime_error("The expected screen \"" + path +
                                 "\" is neither a PNG nor a text picture of the screen: " + why);
    }
    check.width = screenWidth;
    check.height = screenHeight;
    return check;
}

ScreenCheck::Result ScreenCheck::compare(const std::string& screen, int shotWidth, int shotHeight,
                                         std::span<const unsigned char> levels) {
    std::vector<unsigned char> actual;
    int actualWidth = width;
    int actualHeight = height;
    if (png) {
        actual.assign(levels.begin(), levels.end());
        actualWidth = shotWidth;
        actualHeight = shotHeight;
    } else {
        std::string why;
        parseText(screen, actual, &why);
    }
    Result result;
    // The difference covers the larger width and the larger height, and dots outside either
    // picture read as 0. If 102 columns are expected and 204 come, each lit dot in the right half
    // counts as extra.
    diffWidth = std::max(width, actualWidth);
    diffHeight = std::max(height, actualHeight);
    const int scale = png ? 1 : textScale;
    diffRgb.assign(static_cast<std::size_t>(diffWidth * scale) * diffHeight * scale * 3, 255);
    auto levelAt = [](const std::vector<unsigned char>& l, int w, int h, int x, int y) {
        return x < w && y < h ? l[static_cast<std::size_t>(y * w + x)] : 0;
    };
    for (int y = 0; y < diffHeight; ++y) {
        for (int x = 0; x < diffWidth; ++x) {
            const int want = levelAt(expected, width, height, x, y);
            const int got = levelAt(actual, actualWidth, actualHeight, x, y);
            unsigned char rgb[3];
            if (want == got) {
                // The picture itself, faint.
                const auto grey = static_cast<unsigned char>(255 - got / 2);
                rgb[0] = rgb[1] = rgb[2] = grey;
            } else if (want > got) {
                // Red marks dots that should be darker than they are, blue the opposite. Levels in
                // between count as well: 128 expected and 120 found is one missing pixel.
                ++result.missing;
                rgb[0] = 230, rgb[1] = 0, rgb[2] = 0;
            } else {
                ++result.extra;
                rgb[0] = 0, rgb[1] = 64, rgb[2] = 230;
            }
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    // Each dot fills a square of scale by scale pixels, three bytes each. With
                    // scale 2 and 102 columns a row has 204 pixels, so the dot at x 1, y 1 starts
                    // at (2 * 204 + 2) * 3 = 1230.
                    const std::size_t at =
                        (static_cast<std::size_t>(y * scale + dy) * (diffWidth * scale) +
                         static_cast<std::size_t>(x * scale + dx)) *
                        3;
                    std::copy(rgb, rgb + 3, diffRgb.begin() + static_cast<std::ptrdiff_t>(at));
                }
            }
        }
    }
    const char* unit = png ? "pixels" : "dots";
    // For a PNG the sizes must agree as well: a larger screenshot whose additional area is blank
    // has no differing pixels and still does not match.
    result.match = result.missing == 0 && result.extra == 0 &&
                   (!png || (width == actualWidth && height == actualHeight));
    if (!result.match) {
        result.difference = std::to_string(result.missing) + " " + unit + " missing, " +
                            std::to_string(result.extra) + " extra";
        if (png && (width != actualWidth || height != actualHeight)) {
            result.difference += "; the screenshot is " + std::to_string(actualWidth) + " x " +
                                 std::to_string(actualHeight) + ", the expected picture " +
                                 std::to_string(width) + " x " + std::to_string(height);
        }
    }
    return result;
}

void ScreenCheck::writeDifference(const std::string& path) const {
    const int scale = png ? 1 : textScale;
    PngWriter::writeRgb(path, diffWidth * scale, diffHeight * scale, diffRgb);
}
