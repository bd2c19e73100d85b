/*
 * Tests how text pictures become ROM data. TextPicture reads the text and packs its dots into
 * column bytes, RomPacker places those bytes in the image area or the gaiji table and writes the
 * C++ source, and RomLayout holds the map that the pictures are checked against. The small tests
 * build their pictures from strings or with the blank-picture helpers, while the later ones read
 * the real artwork from disk. The last test checks that artwork against the screen positions where
 * the native library draws text and highlights.
 */
#include "romgenerror.h"
#include "romlayout.h"
#include "rompacker.h"
#include "textpicture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

using ::testing::HasSubstr;

namespace {

TextPicture parse(const std::string& text, const std::string& name = "pic.txt") {
    std::istringstream in(text);
    return TextPicture::parse(in, name);
}

// Gives the fault's message, or a marker text when nothing was thrown, so a case that wrongly
// parses fails the substring match with a readable reason. An exception of another type passes
// through and fails the test itself.
std::string parseError(const std::string& text) {
    try {
        parse(text);
    } catch (const RomGenError& error) {
        return error.what();
    }
    return "(no error)";
}

// Fills the fields directly instead of parsing text, so a test can pick an address or size that
// the map does not have. All dots start off, and a test turns on the few it wants to find again in
// the packed bytes.
TextPicture image(unsigned long address, int width, int height, const std::string& name) {
    TextPicture picture;
    picture.kind = TextPicture::Kind::Image;
    picture.fileName = name;
    picture.address = address;
    picture.width = width;
    picture.height = height;
    picture.rows.assign(height, std::string(width, '.'));
    return picture;
}

// A blank 12 x 12 gaiji. The code and copy are what the packer sorts by and the map looks up. No
// address is set, since that belongs to images.
TextPicture glyph(unsigned code, int copy) {
    TextPicture picture;
    picture.kind = TextPicture::Kind::Gaiji;
    picture.fileName = "g.txt";
    picture.code = code;
    picture.copy = copy;
    picture.width = picture.height = 12;
    picture.rows.assign(12, std::string(12, '.'));
    return picture;
}

// Every picture under data/rom, as the build reads them.
std::vector<TextPicture> realPictures() {
    // The directory iterator gives no fixed order, so callers must not depend on the order of the
    // result. A file that does not parse throws from here and fails the calling test. Files with
    // other extensions are skipped.
    std::vector<TextPicture> pictures;
    for (const char* folder : {"mmp", "gaiji"}) {
        for (const auto& entry : std::filesystem::directory_iterator(
                 std::filesystem::path(VELMO_SOURCE_DIR) / "data/rom" / folder)) {
            if (entry.path().extension() == ".txt") {
                pictures.push_back(TextPicture::parseFile(entry.path().string()));
            }
        }
    }
    return pictures;
}

} // namespace

TEST(TextPicture, ReadsAnImageWithCommentsAndBlankLines) {
    const auto picture =
        parse("// a mark\naddress 0x25D100\n\nwidth 3\nheight 2\n#.#\r\n.#.  \n\n");
    // The first row ends in a carriage return and the second in two spaces, yet both count as 3
    // dots wide. The blank line after the last row does not count as a third row.
    EXPECT_EQ(picture.kind, TextPicture::Kind::Image);
    EXPECT_EQ(picture.address, 0x25D100u);
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_TRUE(picture.dot(0, 0));
    EXPECT_FALSE(picture.dot(1, 0));
    EXPECT_TRUE(picture.dot(1, 1));
}

TEST(TextPicture, ReadsAGaijiWithItsCopyNumber) {
    // Eleven blank rows, then a last row with columns 0 to 10 on and column 11 off.
    std::string rows;
    for (int y = 0; y < 12; ++y) {
        rows += (y == 11 ? "###########." : "............") + std::string("\n");
    }
    const auto picture = parse("code 0xF8A3\ncopy 2\n" + rows);
    EXPECT_EQ(picture.kind, TextPicture::Kind::Gaiji);
    EXPECT_EQ(picture.code, 0xF8A3u);
    EXPECT_EQ(picture.copy, 2);
    EXPECT_EQ(picture.width, 12);
    // The arguments are x, then y. If they were swapped, this would read column 11 of row 10,
    // which is off.
    EXPECT_TRUE(picture.dot(10, 11));
    EXPECT_EQ(parse("code 0xF8A3\n" + rows).copy, 1) << "copy defaults to 1";
}

TEST(TextPicture, FaultsNameTheFileAndLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"address 0x25D100\nwidth 3\nheight 2\n#.#\n.x.\n", "pic.txt:5: row 1, column 1"},
        {"address 0x25D100\nwidth 3\nheight 2\n#.#\n// note\nx..\n", "pic.txt:6: row 1, column 0"},
        {"address 0x25D100\nwidth 3\nheight 2\n#.#\n.#\n",
         "pic.txt:5: row 1 has 2 dots, width says 3"},
        {"address 0x25D100\nwidth 3\nheight 2\n#.#\n",
         "pic.txt:4: picture has 1 rows, height says 2"},
        {"address 0x25D100\nwidth 3\nheight 1\n#.#\n.#.\n", "picture has 2 rows, height says 1"},
        {"address 0x25D100\nwidth 3\nheight 1\n", "picture has 0 rows"},
        {"address 0x25D100\ncolour 3\n", "pic.txt:2: unknown header \"colour\""},
        {"width 3\nwidth 4\n", "pic.txt:2: \"width\" given twice"},
        {"address 25D100\n", "pic.txt:1: \"address\" needs a number"},
        {"address 0x\n", "\"address\" needs a number"},
        {"width 3\nheight 1\n###\n", "no address (image) or code (gaiji)"},
        {"address 0x25D100\nheight 1\n###\n", "an image needs width and height"},
        {"address 0x25D100\nwidth 0\nheight 1\n\n", "between 1 and 32767"},
        {"address 0x25D100\nwidth 40000\nheight 1\n", "between 1 and 32767"},
        {"address 0x25D100\ncode 0xF89A\n", "either an address (image) or a code"},
        {"code 0xF89A\nwidth 12\n", "gaiji are 12 x 12"},
        {"code 0x1F89A\n", "a gaiji code has 16 bits"},
        {"code 0xF89A\ncopy 3\n", "copy is 1 or 2"},
        {"address 0x25D100\ncopy 2\nwidth 1\nheight 1\n#\n", "copy belongs to gaiji"},
        {"address 0x25D100\nwidth 1\nheight 1\n#\nwidth 2\n",
         "pic.txt:5: row 1, column 0: only '#' and '.'"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(parseError(c.text), HasSubstr(c.message)) << c.text;
    }
}

TEST(TextPicture, MissingFileIsAFault) {
    EXPECT_THROW(TextPicture::parseFile("/nonexistent/picture.txt"), RomGenError);
}

TEST(TextPicture, PacksBandsOfEightRowsAsColumnBytes) {
    // 2 columns x 10 rows: column 0 has rows 0, 7 and 9 on; column 1 has row 8 on.
    const auto picture =
        parse("address 0x25D100\nwidth 2\nheight 10\n#.\n..\n..\n..\n..\n..\n..\n#.\n.#\n#.\n");
    // Bytes run across the columns of the top band, then across the next band, with the upper row
    // in the lowest bit. Column 0 has rows 0 and 7 on, giving 0x01 + 0x80 = 0x81, and column 1
    // gives 0x00. In the second band row 9 is bit 1, giving 0x02, and row 8 is bit 0, giving 0x01.
    // The six rows missing from that band stay zero.
    EXPECT_EQ(picture.packBits(), (std::vector<unsigned char>{0x81, 0x00, 0x02, 0x01}));
}

TEST(RomPacker, PlacesImagesWithTheirHeadersAndZerosElsewhere) {
    // A 2 x 3 image takes a 4-byte header and two column bytes. The dot in row 2 of column 1
    // becomes bit 2 of the second column byte, 0x04.
    auto first = image(0x25CC30, 2, 3, "a.txt");
    first.rows[2][1] = '#';
    // The width of 300 needs both bytes of its header field: 300 is 0x012C, stored as 44 and then
    // 1. The image takes 4 + 300 bytes because its two rows fit in one band.
    auto last = image(0x265722 - 4 - 300 + 1, 300, 2, "b.txt"); // ends at the last byte
    last.rows[1][299] = '#';
    // The higher address comes first, so the result must depend on the addresses and not on the
    // order of the list.
    const std::vector pictures{last, first};
    const auto rom = RomPacker::packImages(pictures);
    // The area runs from 0x25CC30 to 0x265722 with both ends included: 0x8AF2 + 1 = 35571 bytes.
    ASSERT_EQ(rom.size(), 35571u);
    EXPECT_EQ((std::vector<unsigned char>(rom.begin(), rom.begin() + 7)),
              (std::vector<unsigned char>{2, 0, 3, 0, 0x00, 0x04, 0}));
    const std::size_t lastOffset = last.address - 0x25CC30;
    EXPECT_EQ(rom[lastOffset], 300 & 0xFF);
    EXPECT_EQ(rom[lastOffset + 1], 300 >> 8);
    EXPECT_EQ(rom[lastOffset + 2], 2);
    EXPECT_EQ(rom.back(), 0x02);
    // Counting the non-zero bytes shows that the gap between the two images is zero without
    // comparing it byte by byte.
    std::size_t set = 0;
    for (unsigned char byte : rom) {
        set += byte != 0;
    }
    EXPECT_EQ(set, 7u) << "only the headers' non-zero bytes (2, 3; 44, 1, 2) and the two dots";
}

TEST(RomPacker, RefusesImagesOutsideTheAreaOrOverlapping) {
    // A 1 x 1 image takes 5 bytes: the header and one column. The first case starts one byte too
    // low, and the second would end at 0x265724, two bytes past the area. A 13 x 7 image takes 17
    // bytes, so the one at 0x25CC30 ends at 0x25CC40 and shares just that byte with its neighbour.
    // Starting at 0x25CC41 is the closest that is allowed.
    const struct {
        std::vector<TextPicture> pictures;
        const char* message;
    } cases[] = {
        {{image(0x25CC2F, 1, 1, "low.txt")},
         "low.txt:1: the image at 0x25CC2F (5 bytes) does not fit"},
        {{image(0x265720, 1, 1, "high.txt")},
         "high.txt:1: the image at 0x265720 (5 bytes) does not fit"},
        {{image(0x265723, 1, 1, "past.txt")}, "does not fit"},
        {{image(0x25CC30, 13, 7, "a.txt"), image(0x25CC40, 13, 7, "b.txt")},
         "b.txt:1: the image at 0x25CC40 overlaps the one at 0x25CC30 (a.txt)"},
    };
    for (const auto& c : cases) {
        try {
            RomPacker::packImages(c.pictures);
            // Reached only when packing did not throw. Without it, a case that is wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << c.message;
        } catch (const RomGenError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
    // Touching images do not overlap.
    EXPECT_NO_THROW(RomPacker::packImages(
        std::vector{image(0x25CC30, 13, 7, "a.txt"), image(0x25CC41, 13, 7, "b.txt")}));
}

TEST(RomPacker, SortsGaijiByCodeThenCopy) {
    // This copy carries two dots in opposite corners, because the two entries for 0xF8A3 have the
    // same code bytes and only their bitmaps can tell them apart.
    auto second = glyph(0xF8A3, 2);
    second.rows[0][0] = '#';
    second.rows[11][11] = '#';
    const std::vector pictures{glyph(0xFAAB, 1), second, glyph(0xF8A3, 1), glyph(0xF89A, 1)};
    const auto table = RomPacker::packGaiji(pictures);
    // An entry is 28 bytes: the code with its low byte first, 12 column bytes for rows 0 to 7, 12
    // more for rows 8 to 11, and two zero bytes.
    ASSERT_EQ(table.size(), 4u * 28);
    const unsigned codes[] = {0xF89A, 0xF8A3, 0xF8A3, 0xFAAB};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table[28 * i] | table[28 * i + 1] << 8, static_cast<int>(codes[i]));
    }
    EXPECT_EQ(table[28 * 1 + 2], 0) << "copy 1 comes first";
    EXPECT_EQ(table[28 * 2 + 2], 0x01) << "copy 2: row 0 of column 0";
    // Skip the 2 code bytes and the 12 bytes of the upper band, then go to column 11. Row 11 is
    // the fourth row of the lower band, so it is bit 3, 0x08.
    EXPECT_EQ(table[28 * 2 + 2 + 12 + 11], 0x08) << "copy 2: row 11 of column 11";
    EXPECT_EQ(table[28 * 2 + 26], 0);
    EXPECT_EQ(table[28 * 2 + 27], 0);
}

TEST(RomPacker, WritesTheDefinitions) {
    const std::vector<unsigned char> rom{1, 2, 255};
    // Exactly one entry's worth of bytes, which the writer must turn into the count in "1 * 28".
    std::vector<unsigned char> gaiji(28, 7);
    std::ostringstream out;
    RomPacker::writeSource(out, rom, gaiji);
    const std::string text = out.str();
    EXPECT_THAT(text, HasSubstr("#include \"memory/rommmp.h\""));
    EXPECT_THAT(text, HasSubstr("#include \"memory/romgaiji.h\""));
    EXPECT_THAT(text, HasSubstr("const unsigned char RomMmp::romdata[3] = {\n    1, 2, 255,\n};"));
    EXPECT_THAT(text, HasSubstr("const unsigned char RomGaiji::gaijidata[1 * 28] = {\n    7, 7,"));
}

TEST(RomLayout, TheMapHasSeventyImagesAndAHundredGaiji) {
    EXPECT_EQ(RomLayout::images().size(), 70u);
    const auto gaiji = RomLayout::gaiji();
    ASSERT_EQ(gaiji.size(), 100u);
    EXPECT_EQ(gaiji[0].code, 0xF89Au);
    // 0xF89A + 9 is 0xF8A3, so up to here the index follows the code. The second copy at index 10
    // moves later codes along by one, which puts 0xF8A9 at 16 instead of 15.
    EXPECT_EQ(gaiji[9].code, 0xF8A3u);
    EXPECT_EQ(gaiji[10].code, 0xF8A3u);
    EXPECT_EQ(gaiji[10].copy, 2);
    EXPECT_EQ(gaiji[16].code, 0xF8A9u);
    EXPECT_EQ(gaiji[17].copy, 2);
    EXPECT_EQ(gaiji[99].code, 0xFAABu);
    // Each image ends where the next begins or before.
    const auto images = RomLayout::images();
    for (std::size_t i = 1; i < images.size(); ++i) {
        // An image's size is its header plus one byte per column for each band of eight rows, with
        // the height rounded up. A 13 x 7 image gives 4 + 13 * 1 = 17. Equality is allowed because
        // images may touch.
        EXPECT_LE(images[i - 1].address + 4 +
                      images[i - 1].width * ((images[i - 1].height + 7) / 8),
                  images[i].address);
    }
}

TEST(RomLayout, TheArtworkMatchesTheMapAndPacks) {
    const auto pictures = realPictures();
    // Stops the test here if the artwork does not match the map, since the offsets read below
    // would then mean nothing.
    ASSERT_NO_THROW(RomLayout::check(pictures, "data/rom"));
    const auto rom = RomPacker::packImages(pictures);
    for (const auto& slot : RomLayout::images()) {
        // Map addresses are absolute, while the packed array starts at the first byte of the area.
        const std::size_t at = slot.address - RomLayout::startAddress;
        EXPECT_EQ(rom[at] | rom[at + 1] << 8, slot.width);
        EXPECT_EQ(rom[at + 2] | rom[at + 3] << 8, slot.height);
    }
    const auto gaiji = RomPacker::packGaiji(pictures);
    ASSERT_EQ(gaiji.size(), 100u * 28);
    const auto slots = RomLayout::gaiji();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // packGaiji sorts by code and copy, so entry i has to line up with slot i of the map
        // although the files were read in no fixed order.
        EXPECT_EQ(gaiji[28 * i] | gaiji[28 * i + 1] << 8, static_cast<int>(slots[i].code));
    }
    // No picture is blank: the ones without artwork are placeholders a program's author can see.
    for (const auto& image : RomLayout::images()) {
        const auto slot = image.address - RomLayout::startAddress;
        bool ink = false;
        // The size comes from the packed header itself, already compared with the map above: width
        // times the number of bands.
        const int size =
            (rom[slot] | rom[slot + 1] << 8) * (((rom[slot + 2] | rom[slot + 3] << 8) + 7) / 8);
        for (int i = 0; i < size; ++i) {
            ink = ink || rom[slot + 4 + i] != 0;
        }
        EXPECT_TRUE(ink) << std::hex << image.address;
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Looks only at the 24 bitmap bytes. The code bytes in front are non-zero and would make a
        // blank glyph pass.
        EXPECT_TRUE(std::any_of(gaiji.begin() + 28 * i + 2, gaiji.begin() + 28 * i + 26,
                                [](unsigned char b) { return b != 0; }))
            << std::hex << slots[i].code;
    }
}

TEST(RomLayout, RefusesPicturesThatDoNotMatchTheMap) {
    // Each case below starts from a copy of the full, matching set and changes one thing, so the
    // message can be tied to that change.
    auto complete = realPictures();
    const auto failure = [](std::vector<TextPicture> pictures) -> std::string {
        try {
            RomLayout::check(pictures, "rom");
        } catch (const RomGenError& error) {
            return error.what();
        }
        return "(no error)";
    };
    auto moved = complete;
    moved.push_back(image(0x25CC31, 13, 7, "x.txt"));
    EXPECT_THAT(failure(moved), HasSubstr("x.txt:1: the ROM has no image at 0x25CC31"));

    // The real picture for this address is still in the set, so the new one is a duplicate as well
    // as the wrong size. The size fault is the one expected.
    auto resized = complete;
    resized.push_back(image(0x25CC30, 13, 8, "x.txt"));
    EXPECT_THAT(failure(resized),
                HasSubstr("x.txt:1: the image at 0x25CC30 is 13 x 7, not 13 x 8"));

    // Same address and same size this time, which leaves the duplicate as the only fault. It is
    // reported against the later picture in the list.
    auto twice = complete;
    twice.push_back(image(0x25CC30, 13, 7, "x.txt"));
    EXPECT_THAT(failure(twice), HasSubstr("x.txt:1: the image at 0x25CC30 is also drawn in"));

    // The map has a single entry for 0xF89A, so a second copy has no slot even though the code is
    // known.
    auto extraCopy = complete;
    extraCopy.push_back(glyph(0xF89A, 2));
    EXPECT_THAT(failure(extraCopy), HasSubstr("no external character 0xF89A (copy 2)"));

    auto missingImage = complete;
    std::erase_if(missingImage, [](const TextPicture& p) {
        return p.kind == TextPicture::Kind::Image && p.address == 0x2653EF;
    });
    EXPECT_THAT(failure(missingImage),
                HasSubstr("rom: no picture for the image at 0x2653EF (102 x 64)"));

    // Copy 1 of the same code stays in the set, so the check must look for the code and copy
    // together.
    auto missingGlyph = complete;
    std::erase_if(missingGlyph, [](const TextPicture& p) {
        return p.kind == TextPicture::Kind::Gaiji && p.code == 0xF8A9 && p.copy == 2;
    });
    EXPECT_THAT(failure(missingGlyph),
                HasSubstr("no picture for the external character 0xF8A9 (copy 2)"));
}

namespace {

// Returns a reference into the vector, so the vector must outlive it. The kind is tested first
// because the address has a meaning only for images. A missing picture throws, which ends the test
// with a failure.
const TextPicture& pictureAt(const std::vector<TextPicture>& pictures, unsigned long address) {
    for (const auto& picture : pictures) {
        if (picture.kind == TextPicture::Kind::Image && picture.address == address) {
            return picture;
        }
    }
    throw std::runtime_error("no picture");
}

// Ink dots of picture inside the rectangle, corners included.
int inkIn(const TextPicture& picture, int x1, int y1, int x2, int y2) {
    int ink = 0;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            // A dot counts as 1 when on and 0 when off. A rectangle whose second corner lies
            // before the first gives 0.
            ink += picture.dot(x, y);
        }
    }
    return ink;
}

} // namespace

// The native dialogs and the text entry draw text and highlights at fixed places on these
// pictures: text must land on blank ground, highlights on the buttons and keys.
TEST(RomArtwork, FitsThePlacesTheNativeLibraryUses) {
    const auto pictures = realPictures();

    const auto& message = pictureAt(pictures, 0x262CA4);
    // Three lines of 13 rows from y = 6 cover rows 6 to 44.
    EXPECT_EQ(inkIn(message, 2, 6, 93, 6 + 13 * 3 - 1), 0) << "three lines of text";

    // Framed dialog, drawn at (1, 6): text lines at (4, 8) and (4, 21), buttons at y = 39.
    const auto& framed = pictureAt(pictures, 0x2629F2);
    // Subtracting the dialog's origin (1, 6) from the screen positions puts the text lines at (3,
    // 2) and (3, 15). Two lines of 13 rows end at row 27. The same shift puts the buttons at y =
    // 33.
    EXPECT_EQ(inkIn(framed, 3, 2, 92, 2 + 25), 0);
    // Full-screen dialog: lines at (2, 1), (2, 14) and the cancel prompt's at (8, 10), (8, 24).
    const auto& full = pictureAt(pictures, 0x263462);
    // One rectangle covers both uses of the picture, from the first text line at y = 1 down to row
    // 35, the twelfth row of the prompt line at y = 24.
    EXPECT_EQ(inkIn(full, 2, 1, 99, 35), 0);
    const struct {
        const TextPicture& picture;
        int x1, y1, x2, y2; // a highlight rectangle, in the picture's coordinates
    } buttons[] = {
        {framed, 10, 33, 35, 45},
        {framed, 56, 33, 81, 45},
        {full, 11, 41, 36, 53},
        {full, 57, 41, 82, 53},
    };
    for (const auto& b : buttons) {
        // The corners are counted with the top and bottom edges, so the sides lose two rows. The
        // first button is 26 x 13, giving 2 * 26 + 2 * 11 = 74.
        const int perimeter = 2 * (b.x2 - b.x1 + 1) + 2 * (b.y2 - b.y1 - 1);
        // Ink in the whole rectangle minus ink in its inside leaves the ink on the edge. That
        // equals the perimeter only if no edge dot is off.
        EXPECT_EQ(inkIn(b.picture, b.x1, b.y1, b.x2, b.y2) -
                      inkIn(b.picture, b.x1 + 1, b.y1 + 1, b.x2 - 1, b.y2 - 1),
                  perimeter)
            << "the button's outline is the highlight's edge at " << b.x1 << ", " << b.y1;
        EXPECT_GT(inkIn(b.picture, b.x1 + 1, b.y1 + 1, b.x2 - 1, b.y2 - 1), 10) << "a label";
    }

    // Keyboard: every key of the four rows and every side cell has a face; the text field
    // (text at (1, 1)) is blank.
    const auto& keyboard = pictureAt(pictures, 0x2653EF);
    EXPECT_EQ(inkIn(keyboard, 1, 1, 100, 12), 0);
    // Keys in each row, and below it the x of each row's first key; each row starts 3 dots further
    // right.
    const int keys[] = {12, 11, 11, 10};
    const int rowX[] = {1, 4, 7, 10};
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < keys[r]; ++k) {
            // Keys are 7 dots apart with faces 6 wide and 8 high, and rows are 9 apart. The last
            // key of row 0 spans x = 78 to 83, clear of the side cells, which begin at 86.
            const int x = rowX[r] + 7 * k;
            EXPECT_GT(inkIn(keyboard, x, 28 + 9 * r, x + 5, 35 + 9 * r), 5)
                << "key " << k << " of row " << r;
        }
        for (int s = 0; s < 2; ++s) {
            EXPECT_GT(inkIn(keyboard, 86 + 8 * s, 28 + 9 * r, 92 + 8 * s, 35 + 9 * r), 5)
                << "side cell " << s << ", " << r;
        }
    }
    // Compares the Enter cell with its left neighbour in the same row, so an ordinary face is not
    // enough.
    EXPECT_GT(inkIn(keyboard, 94, 55, 100, 62), inkIn(keyboard, 86, 55, 92, 62) + 5)
        << "the Enter cell (1, 3) is marked";

    // The list and editing marks stand at (62, y) before the choice text at (70, y), which
    // covers their four right columns.
    for (unsigned code : {0xF89Au, 0xF89Cu}) {
        const auto mark = std::find_if(pictures.begin(), pictures.end(), [code](const auto& p) {
            return p.kind == TextPicture::Kind::Gaiji && p.code == code;
        });
        // Must stop the test, because the lines below read through the iterator.
        ASSERT_NE(mark, pictures.end());
        // From x = 62 to the text at x = 70 there are 8 visible columns, 0 to 7. The ink must be
        // there, and columns 8 to 11 must be blank because the text covers them.
        EXPECT_GT(inkIn(*mark, 0, 0, 7, 11), 8) << std::hex << code;
        EXPECT_EQ(inkIn(*mark, 8, 0, 11, 11), 0) << std::hex << code;
    }

    // Busy frames differ from one another, so the animation moves.
    for (int f = 0; f < 11; ++f) {
        const auto& frame = pictureAt(pictures, 0x263E41 + 52 * f);
        // The remainder takes frame 10 back to frame 0, so the step where the animation starts
        // over is checked too.
        const auto& next = pictureAt(pictures, 0x263E41 + 52 * ((f + 1) % 11));
        EXPECT_NE(frame.rows, next.rows) << "frame " << f;
    }
}
