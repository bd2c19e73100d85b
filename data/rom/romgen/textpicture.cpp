/*
 * Reads the text form of a picture and turns its rows into packed bits. parse() gathers header
 * values and rows line by line, then decides from the headers which kind of picture it has, and
 * last compares the rows with the size. A picture it returns therefore has exactly height rows of
 * width characters, on which dot() and packBits() rely. Any breach of the format throws with file
 * and line.
 */
#include "textpicture.h"

#include "romgenerror.h"

#include <charconv>
#include <fstream>
#include <optional>

namespace {

std::string where(const std::string& fileName, int line) {
    return fileName + ":" + std::to_string(line) + ": ";
}

// Accepts the whole text or nothing: a sign, trailing characters or a value too large for unsigned
// long give nullopt. A leading zero does not mean octal, so "010" is 10.
std::optional<unsigned long> parseNumber(const std::string& text) {
    int base = 10;
    std::string_view digits = text;
    // "0x" alone is too short to count as a prefix; it is then read as decimal and fails at the x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    unsigned long value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return std::nullopt;
    }
    return value;
}

bool isRowLine(const std::string& line) {
    return !line.empty() && (line[0] == '#' || line[0] == '.');
}

} // namespace

TextPicture TextPicture::parse(std::istream& in, const std::string& fileName) {
    TextPicture picture;
    picture.fileName = fileName;
    std::optional<unsigned long> address, code, copy, width, height;
    int lineNumber = 0;
    // Line of the first row, or 0 while still in the headers.
    int headerEnd = 0;
    std::vector<int> rowLines;
    std::string line;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Removes the carriage return of files with CR LF line ends, and trailing blanks that
        // would otherwise count as dots of a row.
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        // Applies between rows as well, so row numbers and line numbers can drift apart; rowLines
        // keeps the line of each row for the messages.
        if (line.empty() || line.starts_with("//")) {
            continue;
        }
        // Once the rows have begun, every line is a row.
        if (headerEnd != 0 || isRowLine(line)) {
            if (headerEnd == 0) {
                headerEnd = lineNumber;
            }
            const int row = static_cast<int>(picture.rows.size());
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (line[i] != '#' && line[i] != '.') {
                    throw RomGenError(where(fileName, lineNumber) + "row " + std::to_string(row) +
                                      ", column " + std::to_string(i) +
                                      ": only '#' and '.' may draw a picture");
                }
            }
            picture.rows.push_back(line);
            rowLines.push_back(lineNumber);
            continue;
        }
        const auto space = line.find_first_of(" \t");
        const std::string key = line.substr(0, space);
        // A key without a value yields an empty text here, which parseNumber() refuses. The search
        // for the value cannot fail, because trailing blanks are already gone.
        const auto valueStart =
            space == std::string::npos ? line.size() : line.find_first_not_of(" \t", space);
        const std::string valueText = line.substr(valueStart);
        std::optional<unsigned long>* slot = key == "address"  ? &address
                                             : key == "code"   ? &code
                                             : key == "copy"   ? &copy
                                             : key == "width"  ? &width
                                             : key == "height" ? &height
                                                               : nullptr;
        if (slot == nullptr) {
            throw RomGenError(where(fileName, lineNumber) + "unknown header \"" + key +
                              "\" (expected address, width, height, or code, copy)");
        }
        // Must come before the assignment, which would overwrite the first value and hide the
        // duplicate.
        if (slot->has_value()) {
            throw RomGenError(where(fileName, lineNumber) + "\"" + key + "\" given twice");
        }
        *slot = parseNumber(valueText);
        if (!slot->has_value()) {
            throw RomGenError(where(fileName, lineNumber) + "\"" + key +
                              "\" needs a number (decimal or 0x hex), not \"" + valueText + "\"");
        }
    }
    const std::string top = where(fileName, 1);
    if (address && code) {
        throw RomGenError(top + "a picture has either an address (image) or a code (gaiji)");
    }
    if (code) {
        if (width || height) {
            throw RomGenError(top + "gaiji are 12 x 12; width and height are not given");
        }
        if (*code > 0xFFFF) {
            throw RomGenError(top + "a gaiji code has 16 bits");
        }
        if (copy && (*copy < 1 || *copy > 2)) {
            throw RomGenError(top + "copy is 1 or 2");
        }
        picture.kind = Kind::Gaiji;
        picture.code = static_cast<unsigned>(*code);
        picture.copy = copy ? static_cast<int>(*copy) : 1;
        picture.width = 12;
        picture.height = 12;
    } else if (address) {
        if (copy) {
            throw RomGenError(top + "copy belongs to gaiji, not to images");
        }
        if (!width || !height) {
            throw RomGenError(top + "an image needs width and height");
        }
        // The upper limit is the largest value of the signed 16-bit fields in the ROM's size
        // header.
        if (*width < 1 || *width > 0x7FFF || *height < 1 || *height > 0x7FFF) {
            throw RomGenError(top + "width and height lie between 1 and 32767");
        }
        picture.kind = Kind::Image;
        picture.address = *address;
        picture.width = static_cast<int>(*width);
        picture.height = static_cast<int>(*height);
    } else {
        throw RomGenError(top + "no address (image) or code (gaiji) header");
    }
    // The count is tested first because the loop below indexes rows up to height. Without any
    // rows, the message points to the last line read.
    if (static_cast<int>(picture.rows.size()) != picture.height) {
        throw RomGenError(where(fileName, headerEnd == 0 ? lineNumber : headerEnd) +
                          "picture has " + std::to_string(picture.rows.size()) +
                          " rows, height says " + std::to_string(picture.height));
    }
    for (int y = 0; y < picture.height; ++y) {
        if (static_cast<int>(picture.rows[y].size()) != picture.width) {
            throw RomGenError(where(fileName, rowLines[y]) + "row " + std::to_string(y) + " has " +
                              std::to_string(picture.rows[y].size()) + " dots, width says " +
                              std::to_string(picture.width));
        }
    }
    return picture;
}

TextPicture TextPicture::parseFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw RomGenError(path + ":0: cannot open the file");
    }
    return parse(in, path);
}

// A byte holds 8 dots of one column, the top one in bit 0; bytes run left to right through a band,
// then on to the band below. In a 12 x 12 glyph the dot at x = 5, y = 9 lies in band 1, so it is
// bit 1 of byte 12 + 5 = 17.
std::vector<unsigned char> TextPicture::packBits() const {
    const int bands = (height + 7) / 8;
    std::vector<unsigned char> bits(static_cast<std::size_t>(width) * bands, 0);
    for (int band = 0; band < bands; ++band) {
        for (int x = 0; x < width; ++x) {
            unsigned char byte = 0;
            // The second test stops at the last row when the height is no multiple of 8; the
            // unused high bits stay 0.
            for (int bit = 0; bit < 8 && 8 * band + bit < height; ++bit) {
                if (dot(x, 8 * band + bit)) {
                    byte |= static_cast<unsigned char>(1u << bit);
                }
            }
            bits[static_cast<std::size_t>(band) * width + x] = byte;
        }
    }
    return bits;
}
