#pragma once

#include <istream>
#include <string>
#include <vector>

// One ROM picture as a person edits it: a few header lines, then rows of '#' (on) and '.' (off).
//
//   // comment                  // comment
//   address 0x262922            code 0xF8A3
//   width 102                   copy 2          (optional: the second glyph of a doubled code)
//   height 12                   ############    (gaiji are always 12 x 12)
//   ####...                     ...
class TextPicture {
public:
    enum class Kind { Image, Gaiji };

    // Reads one picture; throws RomGenError naming fileName and the line.
    static TextPicture parse(std::istream& in, const std::string& fileName);
    static TextPicture parseFile(const std::string& path);

    Kind kind = Kind::Image;
    std::string fileName;
    unsigned long address = 0; // images: device address
    unsigned code = 0;         // gaiji: character code
    int copy = 1;              // gaiji: 1 for the first glyph of a code, 2 for the second
    int width = 0;
    int height = 0;
    std::vector<std::string> rows;

    bool dot(int x, int y) const { return rows[y][x] == '#'; }
    // The bits in the band layout of the device's bitmaps, without the size header.
    std::vector<unsigned char> packBits() const;
};
