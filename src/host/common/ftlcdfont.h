#pragma once

#include "host/common/ftfontset.h"
#include "lcd/sdlcdfont.h"

#include <memory>
#include <vector>

// SDLcdFont drawn with FreeType. Every single-byte character takes one cell, every two-byte
// character two, each followed by the spacing; glyphs sit at the left of their cells, centred
// vertically. Two-level text at 6 x 12 dots uses the 12-dot bitmap fonts (Shift_JIS turned into
// JIS codes); other sizes and anti-aliased text use the outline font, reached through Unicode.
class FtLcdFont : public SDLcdFont {
public:
    // canvasWidth bounds the rows (in the font's pixels): text beyond it is not rendered.
    FtLcdFont(const FtFontSet& fonts, int cellWidth, int cellHeight, int spacing, bool antiAliased,
              int canvasWidth);
    ~FtLcdFont() override;

    unsigned char** drawString(const char* text, int* width) override;
    void freeBuffer(unsigned char** rows) override;

    // Shift_JIS two-byte character to its JIS X 0208 code (row << 8 | column); 0 when the bytes
    // are no such character.
    static unsigned toJis(unsigned char first, unsigned char second);
    static bool isLeadByte(unsigned char byte);

private:
    struct Character {
        int x;
        unsigned char first;
        unsigned char second; // 0 for single-byte characters
    };
    struct IconvCloser {
        void operator()(void* descriptor) const;
    };

    void drawBitmap(const Character& character);
    void drawOutline(const Character& character);
    // The glyph of the character as the bitmap or the outline face renders it, from the cache
    // or rendered now.
    const GlyphCache::Glyph& glyphOf(GlyphCache::Kind kind, const Character& character);
    GlyphCache::Glyph renderBitmap(const Character& character);
    GlyphCache::Glyph renderOutline(const Character& character);
    char32_t toUnicode(const Character& character);
    // The glyph just rendered in face's slot, for a cell whose baseline is baseline.
    static GlyphCache::Glyph capture(FT_GlyphSlot slot, int baseline);
    // Lays a rendered glyph with its cell at x.
    void blit(const GlyphCache::Glyph& glyph, int x);

    const FtFontSet& fonts;
    int cellWidth;
    int cellHeight;
    int spacing;
    bool antiAliased;
    int canvasWidth;

    int rowWidth = 0;
    std::vector<unsigned char> ink; // cellHeight rows of rowWidth levels, 255 = full ink
    std::vector<unsigned char*> rows;
    std::unique_ptr<void, IconvCloser> shiftJis;
    std::unique_ptr<void, IconvCloser> cp932;
};
