/*
 * Turns a Shift_JIS string into rows of pixels. drawString first lays the characters out in cells,
 * then has each glyph fetched from the shared cache or rendered, and blit merges it into the ink
 * buffer. Glyphs are kept as levels from 0 to 255 whichever face they come from; only at the end
 * does drawString reduce them to two levels for text without anti-aliasing. The faces are shared
 * with other fonts, so a size is set before each rendering and a transform is undone after it.
 */
#include "host/common/ftlcdfont.h"

#include <algorithm>
#include <cstdlib>
#include <iconv.h>

namespace {

constexpr int bitmapCellWidth = 6;
constexpr int bitmapCellHeight = 12;

// iconv_open reports failure as -1, not null. Mapping it to null keeps the owning pointer from
// closing an invalid descriptor and lets convert() answer 0.
void* openIconv(const char* from) {
    iconv_t descriptor = iconv_open("UTF-32LE", from);
    return descriptor == reinterpret_cast<iconv_t>(-1) ? nullptr : descriptor;
}

char32_t convert(void* descriptor, const char* bytes, std::size_t length) {
    if (descriptor == nullptr) {
        return 0;
    }
    // Puts the descriptor back in its initial state, so that a failed conversion cannot affect
    // this one.
    iconv(static_cast<iconv_t>(descriptor), nullptr, nullptr, nullptr, nullptr);
    char input[2] = {bytes[0], length > 1 ? bytes[1] : '\0'};
    unsigned char output[8] = {};
    char* in = input;
    char* out = reinterpret_cast<char*>(output);
    std::size_t inLeft = length;
    std::size_t outLeft = sizeof output;
    if (iconv(static_cast<iconv_t>(descriptor), &in, &inLeft, &out, &outLeft) ==
            static_cast<std::size_t>(-1) ||
        sizeof output - outLeft < 4) {
        return 0;
    }
    // UTF-32LE has its low byte first: 41 00 00 00 becomes 0x41.
    return static_cast<char32_t>(output[0] | output[1] << 8 | output[2] << 16 | output[3] << 24);
}

// Sets the face to the cell: an em of two cells across (full-width glyphs) and one cell high.
// Faces with bitmap strikes only take the strike nearest in height.
bool sizeFace(FT_Face face, int width, int height) {
    if (FT_IS_SCALABLE(face)) {
        return FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(width),
                                  static_cast<FT_UInt>(height)) == 0;
    }
    if (face->num_fixed_sizes <= 0) {
        return false;
    }
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
        // On a tie the earlier strike stays: for a height of 12, strikes of 10 and 14 select
        // whichever is listed first.
        if (std::abs(face->available_sizes[i].height - height) <
            std::abs(face->available_sizes[best].height - height)) {
            best = i;
        }
    }
    return FT_Select_Size(face, best) == 0;
}

int baselineIn(FT_Face face, int cellHeight) {
    // The metrics are in 1/64 pixel, and adding 32 before the shift rounds to the nearest pixel.
    // The descender is negative below the baseline, hence the sign change.
    const int ascent = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    const int descent = static_cast<int>((-face->size->metrics.descender + 32) >> 6);
    // Centres the font's height in the cell. Ascent 11 and descent 3 in a cell of 12 give (12 -
    // 14) / 2 + 11 = 10, so one row sticks out at each end.
    return (cellHeight - (ascent + descent)) / 2 + ascent;
}

} // namespace

void FtLcdFont::IconvCloser::operator()(void* descriptor) const {
    iconv_close(static_cast<iconv_t>(descriptor));
}

FtLcdFont::FtLcdFont(const FtFontSet& fonts, int cellWidth, int cellHeight, int spacing,
                     bool antiAliased, int canvasWidth)
    : fonts(fonts), cellWidth(cellWidth), cellHeight(cellHeight), spacing(spacing),
      antiAliased(antiAliased), canvasWidth(std::max(canvasWidth, 0)) {}

FtLcdFont::~FtLcdFont() = default;

// Bytes 0xA0 to 0xDF lie between the two ranges and stay single-byte. 0xF0 to 0xFC also take a
// second byte, though toJis has no code for them.
bool FtLcdFont::isLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

unsigned FtLcdFont::toJis(unsigned char first, unsigned char second) {
    if (!isLeadByte(first) || second < 0x40 || second == 0x7F || second > 0xFC || first > 0xEF) {
        return 0;
    }
    // Each lead byte covers two JIS rows. 0xE0 continues right after 0x9F, hence the second
    // offset. For 0x88 0x9F this gives 7 * 2 + 0x21 = 0x2F, and the branch below makes it row
    // 0x30, column 0x21: 0x3021.
    unsigned row = (first <= 0x9F ? first - 0x81 : first - 0xC1) * 2 + 0x21;
    unsigned column = 0;
    if (second >= 0x9F) {
        ++row;
        column = second - 0x7E;
    } else {
        // Second bytes skip 0x7F, so the offset grows by one after it: 0x7E gives column 0x5F and
        // 0x80 gives 0x60.
        column = second - (second >= 0x80 ? 0x20 : 0x1F);
    }
    return row << 8 | column;
}

// The returned rows point into this object's buffers and hold until the next drawString or a
// matching freeBuffer. An empty string still gives cellHeight rows, of width 0.
unsigned char** FtLcdFont::drawString(const char* text, int* width) {
    rows.clear();
    ink.clear();
    rowWidth = 0;
    if (width != nullptr) {
        *width = 0;
    }
    if (text == nullptr || cellWidth <= 0 || cellHeight <= 0) {
        return nullptr;
    }

    // Lay out the cells: the width covers every character with its spacing.
    std::vector<Character> characters;
    long x = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; bytes[i] != 0;) {
        Character character{static_cast<int>(std::min<long>(x, canvasWidth)), bytes[i], 0};
        int cells = 1;
        if (isLeadByte(bytes[i])) {
            // A lead byte with nothing after it is dropped; stepping over two bytes would pass the
            // terminator.
            if (bytes[i + 1] == 0) {
                break;
            }
            character.second = bytes[i + 1];
            cells = 2;
            i += 2;
        } else {
            i += 1;
        }
        if (x < canvasWidth) {
            characters.push_back(character);
        }
        // With cells of 6 and a spacing of 1, a single-byte character and a two-byte one sit at 0
        // and 7, and the width is 20, the last spacing included.
        x += static_cast<long>(cells) * cellWidth + spacing;
        // A negative spacing larger than the cell must not move the position left of the row.
        x = std::max(x, 0L);
    }
    rowWidth = static_cast<int>(std::min<long>(x, canvasWidth));

    ink.assign(static_cast<std::size_t>(rowWidth) * cellHeight, 0);
    // The bitmap faces are used at exactly their own size. With neither them nor an outline face,
    // the rows stay blank.
    const bool bitmap = !antiAliased && cellWidth == bitmapCellWidth &&
                        cellHeight == bitmapCellHeight && fonts.hasBitmapFonts();
    if (bitmap) {
        for (const Character& character : characters) {
            drawBitmap(character);
        }
    } else if (fonts.outline() != nullptr) {
        for (const Character& character : characters) {
            drawOutline(character);
        }
    }

    if (!antiAliased) {
        // Two-level rows: 0 is ink, anything else background.
        for (unsigned char& level : ink) {
            level = level >= 128 ? 0 : 255;
        }
    }
    rows.resize(static_cast<std::size_t>(cellHeight));
    for (int y = 0; y < cellHeight; ++y) {
        rows[y] = ink.data() + static_cast<std::size_t>(y) * rowWidth;
    }
    if (width != nullptr) {
        *width = rowWidth;
    }
    return rows.data();
}

void FtLcdFont::freeBuffer(unsigned char** released) {
    // Only the rows handed out by the latest drawString are released; another pointer leaves the
    // current text alone.
    if (released != nullptr && released == rows.data()) {
        rows.clear();
        ink.clear();
        rowWidth = 0;
    }
}

void FtLcdFont::drawBitmap(const Character& character) {
    blit(glyphOf(GlyphCache::Kind::Bitmap, character), character.x);
}

void FtLcdFont::drawOutline(const Character& character) {
    blit(glyphOf(GlyphCache::Kind::Outline, character), character.x);
}

// The reference holds only until the next store, which may empty the cache, so callers draw the
// glyph at once. The key does not record anti-aliasing: both kinds of text share the outline
// glyph's levels.
const GlyphCache::Glyph& FtLcdFont::glyphOf(GlyphCache::Kind kind, const Character& character) {
    const GlyphCache::Key key{kind, cellWidth, cellHeight,
                              static_cast<uint16_t>(character.first << 8 | character.second)};
    GlyphCache& cache = fonts.glyphCache();
    if (const GlyphCache::Glyph* known = cache.find(key)) {
        return *known;
    }
    // Characters that cannot be drawn are stored too, with present false, so they are not looked
    // up again for every text.
    return cache.store(key, kind == GlyphCache::Kind::Bitmap ? renderBitmap(character)
                                                             : renderOutline(character));
}

GlyphCache::Glyph FtLcdFont::renderBitmap(const Character& character) {
    FT_Face face = character.second == 0 ? fonts.bitmapSingle() : fonts.bitmapDouble();
    const unsigned code =
        character.second == 0 ? character.first : toJis(character.first, character.second);
    // FreeType answers 0 for a character the face lacks, so a byte pair without a JIS code is
    // treated the same way.
    const FT_UInt index = code == 0 ? 0 : FT_Get_Char_Index(face, code);
    if (index == 0) {
        // Characters outside JIS X 0208 (the vendor rows) come from the outline font.
        if (character.second != 0 && fonts.outline() != nullptr) {
            // Returned as a copy, because storing it under the bitmap key as well may empty the
            // cache that holds the original.
            return glyphOf(GlyphCache::Kind::Outline, character);
        }
        return {};
    }
    if (!sizeFace(face, bitmapCellWidth, bitmapCellHeight) ||
        FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        return {};
    }
    return capture(face->glyph, baselineIn(face, cellHeight));
}

GlyphCache::Glyph FtLcdFont::renderOutline(const Character& character) {
    FT_Face face = fonts.outline();
    const char32_t unicode = toUnicode(character);
    if (unicode == 0 || face == nullptr || !sizeFace(face, 2 * cellWidth, cellHeight)) {
        return {};
    }
    const FT_UInt index = FT_Get_Char_Index(face, unicode);
    // This first load only measures: the advance must be known before a transform can be chosen,
    // and a transform takes effect when a glyph is loaded.
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) {
        return {};
    }
    // A space has an outline without contours; its empty bitmap is correct and must not cause the
    // second rendering below.
    const bool hasInk =
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_contours > 0;
    // Japanese outline fonts draw some single-byte characters full-width (the yen sign and the
    // overline of 0x5C and 0x7E): narrow such glyphs to their cells.
    const FT_Pos cells = (character.second == 0 ? 1 : 2) * static_cast<FT_Pos>(cellWidth) * 64;
    const FT_Pos advance = face->glyph->advance.x;
    if (advance > cells) {
        // The factor is 16.16 fixed point. A cell of 6 is 384 units of 1/64 pixel; against an
        // advance of 768 that gives 0x8000, half the width. Height is unchanged.
        FT_Matrix narrow{static_cast<FT_Fixed>(cells * 0x10000 / advance), 0, 0, 0x10000};
        FT_Set_Transform(face, &narrow, nullptr);
    }
    FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_RENDER);
    if (error == 0 && hasInk && (face->glyph->bitmap.rows == 0 || face->glyph->bitmap.width == 0)) {
        // Full hinting can collapse a hairline (the overline at some sizes) to nothing.
        error = FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT);
    }
    // The transform stays on the shared face until reset, so this comes before the error return;
    // otherwise later glyphs would be narrowed too.
    FT_Set_Transform(face, nullptr, nullptr);
    if (error != 0) {
        return {};
    }
    return capture(face->glyph, baselineIn(face, cellHeight));
}

char32_t FtLcdFont::toUnicode(const Character& character) {
    const char bytes[2] = {static_cast<char>(character.first), static_cast<char>(character.second)};
    const std::size_t length = character.second == 0 ? 1 : 2;
    if (!shiftJis) {
        shiftJis.reset(openIconv("SHIFT_JIS"));
    }
    // The order matters for single bytes: CP932 would turn 0x5C into a backslash instead of the
    // yen sign.
    char32_t unicode = convert(shiftJis.get(), bytes, length);
    if (unicode == 0) {
        // Vendor characters (circled numbers and the like) are only in Microsoft's table.
        if (!cp932) {
            cp932.reset(openIconv("CP932"));
        }
        unicode = convert(cp932.get(), bytes, length);
    }
    return unicode;
}

// Copies the bitmap out of the slot, because the next glyph loaded into the face overwrites it.
// Pixel formats other than mono and gray come out blank.
GlyphCache::Glyph FtLcdFont::capture(FT_GlyphSlot slot, int baseline) {
    const FT_Bitmap& bitmap = slot->bitmap;
    GlyphCache::Glyph glyph;
    glyph.present = true;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.baseline = baseline;
    glyph.levels.resize(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
    for (unsigned r = 0; r < bitmap.rows; ++r) {
        // Rows are pitch bytes apart, which can differ from the width because of padding or packed
        // bits.
        const unsigned char* source = bitmap.buffer + static_cast<long>(r) * bitmap.pitch;
        unsigned char* out = &glyph.levels[static_cast<std::size_t>(r) * bitmap.width];
        for (unsigned c = 0; c < bitmap.width; ++c) {
            unsigned char level = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // Eight pixels to a byte, the leftmost in the highest bit: column 10 is byte 1,
                // mask 0x20.
                level = (source[c / 8] & (0x80 >> (c % 8))) != 0 ? 255 : 0;
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                level =
                    static_cast<unsigned char>(source[c] * 255 / std::max(bitmap.num_grays - 1, 1));
            }
            out[c] = level;
        }
    }
    return glyph;
}

void FtLcdFont::blit(const GlyphCache::Glyph& glyph, int x) {
    if (!glyph.present) {
        return;
    }
    const int left = x + glyph.left;
    // A font a row taller than the cell would cut the underscore, the overline or the bottom of
    // a kanji: a glyph that fits the cell is moved into it.
    int top = glyph.baseline - glyph.top;
    if (glyph.rows <= cellHeight) {
        // With a baseline of 10 in a cell of 12, a one-row underscore whose top is -2 would land
        // on row 12; it moves to row 11.
        top = std::clamp(top, 0, cellHeight - glyph.rows);
    }
    for (int r = 0; r < glyph.rows; ++r) {
        const int y = top + r;
        if (y < 0 || y >= cellHeight) {
            continue;
        }
        const unsigned char* source = &glyph.levels[static_cast<std::size_t>(r) * glyph.width];
        for (int c = 0; c < glyph.width; ++c) {
            const int column = left + c;
            if (column < 0 || column >= rowWidth) {
                continue;
            }
            unsigned char& target = ink[static_cast<std::size_t>(y) * rowWidth + column];
            // Taking the stronger level keeps the ink of a neighbour whose glyph overlaps this
            // one.
            target = std::max(target, source[c]);
        }
    }
}
