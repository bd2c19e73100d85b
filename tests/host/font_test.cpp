/*
 * Tests text drawing with FreeType fonts, from finding the font files to the finished rows of
 * dots. FontFiles names the files, FtFontSet opens them, and FtLcdFont draws Shift-JIS text from
 * them into rows that render() copies and gives back. Two-level text has ink 0 on background 255,
 * while anti-aliased text has levels that rise with the ink, so the ink counts differ between the
 * modes. The later tests cover the fonts HostLcd hands out, the choice of a preferred font and the
 * glyph cache.
 */
#include "host/common/fonterror.h"
#include "host/common/fontfiles.h"
#include "host/common/ftfontset.h"
#include "host/common/ftlcdfont.h"
#include "host/common/glyphcache.h"
#include "host/common/hostlcd.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// Opened at the first call and shared by the tests that need no special files, so the font files
// are not read again for each string drawn.
const FtFontSet& hostFonts() {
    static const FtFontSet fonts(FontFiles::locate());
    return fonts;
}

// A copy of one drawn string that outlives the font's own buffer. When drawString() gives null,
// rows stays empty and null is set, so tests of that case must look at null and not at the dots.
struct Rendered {
    int width = -1;
    std::vector<std::vector<unsigned char>> rows; // copied before the rows are freed
    bool null = false;

    // Two-level rows as text: '#' ink, '.' background.
    std::vector<std::string> dots() const {
        std::vector<std::string> text;
        for (const auto& row : rows) {
            std::string line;
            for (unsigned char byte : row) {
                line += byte == 0 ? '#' : '.';
            }
            text.push_back(line);
        }
        return text;
    }
    int inkInColumns(int from, int to) const { // two-level ink dots in columns [from, to)
        int count = 0;
        for (const auto& row : rows) {
            for (int x = from; x < to; ++x) {
                count += row[x] == 0;
            }
        }
        return count;
    }
};

// The font reports only the width, so height must be the cell height the font was made with; a
// larger one would read past the last row. The rows go back to the same font that drew them, after
// the copy is made.
Rendered render(SDLcdFont& font, const char* text, int height) {
    Rendered result;
    unsigned char** rows = font.drawString(text, &result.width);
    if (rows == nullptr) {
        result.null = true;
        return result;
    }
    for (int y = 0; y < height; ++y) {
        result.rows.emplace_back(rows[y], rows[y] + result.width);
    }
    font.freeBuffer(rows);
    return result;
}

// The last argument of the font is the canvas width: 320 dots here, 640 in aaText(), and longer
// text is cut there.
Rendered dotText(const char* text, int cellWidth = 6, int cellHeight = 12, int spacing = 0) {
    FtLcdFont font(hostFonts(), cellWidth, cellHeight, spacing, false, 320);
    return render(font, text, cellHeight);
}

Rendered aaText(const char* text, int cellWidth, int cellHeight, int spacing = 0) {
    FtLcdFont font(hostFonts(), cellWidth, cellHeight, spacing, true, 640);
    return render(font, text, cellHeight);
}

// Makes HostLcd usable without a window: updates do nothing, and the real width of 640 is twice
// the 320 dots of the plain canvas, which gives the anti-aliased fonts their wider limit.
class TestLcd : public HostLcd {
public:
    using HostLcd::HostLcd;
    void updateWindow() override {}

protected:
    int getRealWidth320() const override { return 640; }
};

} // namespace

TEST(FtLcdFont, DotTextOfALetterIsTheTwelveDotGlyph) {
    const auto a = dotText("A");
    EXPECT_EQ(a.width, 6);
    EXPECT_EQ(a.dots(), (std::vector<std::string>{
                            "......",
                            "..#...",
                            "..#...",
                            ".#.#..",
                            ".#.#..",
                            ".#.#..",
                            "#####.",
                            "#...#.",
                            "#...#.",
                            "#...#.",
                            "......",
                            "......",
                        }));
}

TEST(FtLcdFont, DotTextOfAKanjiFillsTwoCells) {
    const auto kanji = dotText("\x8a\xbf"); // 漢
    EXPECT_EQ(kanji.width, 12);
    // Both halves are checked, since a glyph drawn into one cell only would still have the right
    // width.
    EXPECT_GT(kanji.inkInColumns(0, 6), 10);
    EXPECT_GT(kanji.inkInColumns(6, 12), 10);
    // Not the full-width space, which has no ink, and not the same as another kanji.
    EXPECT_EQ(dotText("\x81\x40").inkInColumns(0, 12), 0);
    EXPECT_NE(dotText("\x8e\x9a").dots(), kanji.dots()); // 字
}

TEST(FtLcdFont, DotTextOutsideTheBitmapFontComesFromTheOutlineFont) {
    const auto circled = dotText("\x87\x40"); // circled digit one, a vendor character
    EXPECT_EQ(circled.width, 12);
    EXPECT_GT(circled.inkInColumns(0, 12), 10);
    // The outline glyph must be brought down to two levels; a grey value here would mean its
    // smooth edges got through to the dot text.
    for (const auto& row : circled.rows) {
        for (unsigned char byte : row) {
            EXPECT_TRUE(byte == 0 || byte == 255);
        }
    }
    EXPECT_EQ(dotText("\x81\x7f").inkInColumns(0, 12), 0) << "no such character: a blank cell";
}

TEST(FtLcdFont, HalfWidthKatakanaTakesOneCell) {
    const auto kana = dotText("\xb1"); // ｱ
    EXPECT_EQ(kana.width, 6);
    EXPECT_GT(kana.inkInColumns(0, 6), 8);
    const auto mixed = dotText("\xb1\xb2"
                               "A"); // ｱｲA
    EXPECT_EQ(mixed.width, 18);
    // One row is enough to show the placement: the first kana starts at column 0 and the A at 2 *
    // 6 = 12, each drawn as it is alone.
    EXPECT_EQ(mixed.dots()[5].substr(0, 6), kana.dots()[5]);
    EXPECT_EQ(mixed.dots()[5].substr(12, 6), dotText("A").dots()[5]);
}

TEST(FtLcdFont, ShiftJisBecomesJis) {
    // The second byte skips 0x7F, so 0x7E gives 0x215F and 0x80 the next code, 0x2160. Up to 0x9E
    // a pair belongs to the first of two JIS rows, and 0x9F starts the second, as in 0x82 0x9F to
    // 0x2421. First bytes jump from 0x9F to 0xE0, where 0x5E7E is followed by 0x5F21. A pair
    // outside these ranges gives 0.
    const struct {
        unsigned char first, second;
        unsigned jis;
    } cases[] = {
        {0x81, 0x40, 0x2121}, {0x81, 0x7E, 0x215F}, {0x81, 0x80, 0x2160}, {0x81, 0x9E, 0x217E},
        {0x82, 0x9F, 0x2421}, {0x88, 0x9F, 0x3021}, {0x9F, 0xFC, 0x5E7E}, {0xE0, 0x40, 0x5F21},
        {0xEA, 0xA4, 0x7426}, {0x81, 0x7F, 0},      {0x81, 0x3F, 0},      {0x81, 0xFD, 0},
        {0xF0, 0x40, 0},      {0x41, 0x41, 0},      {0xA0, 0x40, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FtLcdFont::toJis(c.first, c.second), c.jis)
            << std::hex << int(c.first) << ' ' << int(c.second);
    }
}

TEST(FtLcdFont, WidthCountsCellsAndSpacing) {
    // Spacing is added once after each character, the last included, and a kanji counts as one
    // character of two cells: 6 + 2, 6 + 2 and 12 + 2 make 30.
    const struct {
        const char* text;
        int cellWidth;
        int spacing;
        int width;
    } cases[] = {
        {"AB\x8a\xbf", 6, 2, 6 + 2 + 6 + 2 + 12 + 2},
        {"AB\x8a\xbf", 6, 0, 24},
        {"\xb1\xb2", 6, 2, 16}, // half-width katakana stay single cells with spacing
        {"A\x82", 6, 0, 6},     // a lead byte before the end ends the text
        {"", 6, 3, 0},
        {"AAA", 4, 1, 15},
        {"AAA", 6, -6, 0}, // never below zero
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dotText(c.text, c.cellWidth, 12, c.spacing).width, c.width) << c.text;
    }
}

TEST(FtLcdFont, TextStopsAtTheCanvas) {
    const std::string longText(100, 'A');
    const auto dots = dotText(longText.c_str());
    EXPECT_EQ(dots.width, 320);
    // 53 whole glyphs take 318 columns. Columns 312 to 317 hold the last of them, "#...#.", and
    // the two columns left show the start of the next, "#.".
    EXPECT_EQ(dots.dots()[8].substr(312, 8), "#...#.#.") << "glyphs up to the edge";
    const std::string spaced = "AB";
    // The spacing alone passes the edge, so the width must be cut to the canvas even where no
    // glyph is drawn.
    EXPECT_EQ(dotText(spaced.c_str(), 6, 12, 1000).width, 320);
}

TEST(FtLcdFont, EmptyCellsDrawNothing) {
    EXPECT_TRUE(dotText("A", 0, 0).null);
    EXPECT_TRUE(dotText("A", 6, 0).null);
    EXPECT_TRUE(aaText("A", 0, 24).null);
}

TEST(FtLcdFont, OtherCellSizesUseTheOutlineFontThresholded) {
    // The bitmap glyphs are 6 x 12, so a 5 x 7 cell has to be filled from the outline font: 5
    // columns for the A and 10 for the kanji.
    const auto small = dotText("A\x8a\xbf", 5, 7);
    EXPECT_EQ(small.width, 15);
    ASSERT_EQ(small.rows.size(), 7u);
    EXPECT_GT(small.inkInColumns(0, 5), 5);
    EXPECT_GT(small.inkInColumns(5, 15), 10);
    for (const auto& row : small.rows) {
        for (unsigned char byte : row) {
            EXPECT_TRUE(byte == 0 || byte == 255);
        }
    }
}

TEST(FtLcdFont, AntiAliasedTextHasGreyEdges) {
    const auto a = aaText("A", 12, 24); // 6 x 12 dots at expansion 2
    EXPECT_EQ(a.width, 12);
    ASSERT_EQ(a.rows.size(), 24u);
    // inkTop and inkBottom start outside the cell and would pass their checks with no ink at all;
    // the count of full dots rules that out.
    int full = 0, grey = 0, inkTop = 24, inkBottom = -1;
    for (int y = 0; y < 24; ++y) {
        for (unsigned char level : a.rows[y]) {
            full += level >= 200;
            grey += level > 10 && level < 200;
            if (level > 0) {
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
        }
    }
    EXPECT_GT(full, 10);
    EXPECT_GT(grey, 5);
    EXPECT_GE(inkTop, 1) << "the capital sits inside the cell";
    EXPECT_LE(inkBottom, 21) << "room for descenders";

    for (const char* text : {"\x8a\xbf", "\xb1"}) { // 漢, ｱ
        const auto glyph = aaText(text, 12, 24);
        int ink = 0;
        for (const auto& row : glyph.rows) {
            for (unsigned char level : row) {
                ink += level > 128;
            }
        }
        EXPECT_GT(ink, 20) << text;
    }
}

// Every single-byte character stays inside its own cell: the next cell (a space) gets no ink.
// Outline fonts draw some of them full-width (the yen sign 0x5C, the overline 0x7E).
TEST(FtLcdFont, AntiAliasedSingleByteGlyphsStayInTheirCell) {
    // 6 x 12-dot cells at expansions 1, 2 and 4.
    for (const int scale : {1, 2, 4}) {
        const int cellWidth = 6 * scale;
        const int cellHeight = 12 * scale;
        for (int code = 0x21; code <= 0xDF; ++code) {
            // Shift-JIS has no printable single-byte characters in this range; 0x81 to 0x9F are
            // first bytes of pairs and would take the space as their second byte.
            if (code >= 0x7F && code <= 0xA0) {
                continue;
            }
            const char text[3] = {static_cast<char>(code), ' ', '\0'};
            const auto glyph = aaText(text, cellWidth, cellHeight);
            ASSERT_EQ(glyph.width, 2 * cellWidth);
            int ink = 0, spill = 0;
            for (const auto& row : glyph.rows) {
                // The text is two cells wide, so a column from cellWidth on belongs to the space,
                // and any level above 0 there is spill.
                for (int x = 0; x < 2 * cellWidth; ++x) {
                    (x < cellWidth ? ink : spill) += row[x] > 0;
                }
            }
            EXPECT_GT(ink, 0) << "expansion " << scale << ", code " << std::hex << code;
            EXPECT_EQ(spill, 0) << "expansion " << scale << ", code " << std::hex << code;
        }
    }
}

TEST(FtLcdFont, FreeBufferIgnoresForeignRows) {
    FtLcdFont font(hostFonts(), 6, 12, 0, false, 320);
    int width = 0;
    unsigned char** rows = font.drawString("AB", &width);
    ASSERT_NE(rows, nullptr);
    // A pointer the font never handed out. Freeing it must neither crash nor release the rows
    // still in use, whose top left dot is background, 255.
    unsigned char* foreign[1] = {nullptr};
    font.freeBuffer(foreign);
    EXPECT_EQ(rows[0][0], 255) << "rows still valid";
    font.freeBuffer(rows);
}

TEST(FtFontSet, AMissingFontFileIsAClearError) {
    FontFiles files;
    files.bitmapSingle = "/nonexistent/shnm6x12r.pcf.gz";
    files.bitmapDouble = "/nonexistent/shnmk12.pcf.gz";
    try {
        FtFontSet fonts(files);
        ADD_FAILURE() << "no error";
    } catch (const FontError& error) {
        EXPECT_THAT(error.what(),
                    HasSubstr("Cannot read the font file \"/nonexistent/shnm6x12r.pcf.gz\""));
    }
    // With no files named at all there is nothing to draw from, and that is an error too.
    EXPECT_THROW(FtFontSet(FontFiles{}), FontError);

    // A file that is no font, compressed or not.
    const fs::path junk = fs::temp_directory_path() / "velmo_junk_font.pcf.gz";
    std::ofstream(junk) << "not a font";
    // Only one path is replaced and the rest are real, so the message has to name the junk file.
    // The temporary stream above is closed at the end of its statement, which puts the text on
    // disk before the fonts are opened.
    FontFiles broken = FontFiles::locate();
    broken.bitmapDouble = junk.string();
    try {
        FtFontSet fonts(broken);
        ADD_FAILURE() << "no error";
    } catch (const FontError& error) {
        EXPECT_THAT(error.what(), HasSubstr(junk.string()));
    }
    fs::remove(junk);
}

TEST(FtFontSet, ThePreferredFontReplacesTheOthers) {
    FontFiles files = FontFiles::locate();
    ASSERT_FALSE(files.outline.empty());
    files.preferred = files.outline;
    // This path cannot be opened, so building the set succeeds only if the outline entry is passed
    // over once a preferred font is given.
    files.outline = "/nonexistent/ignored.ttf";
    const FtFontSet fonts(files);
    EXPECT_FALSE(fonts.hasBitmapFonts());
    // 6 x 12 is the size the bitmap fonts would serve; here its A must come from the preferred
    // font.
    FtLcdFont font(fonts, 6, 12, 0, false, 320);
    const auto a = render(font, "A", 12);
    EXPECT_EQ(a.width, 6);
    EXPECT_GT(a.inkInColumns(0, 6), 8);
}

TEST(HostLcd, HandsOutDotAndAntiAliasedFonts) {
    TestLcd lcd(nullptr, hostFonts());
    EXPECT_TRUE(lcd.hasFontAa());
    auto dot = lcd.createSDLcdFont(6, 12, 0, 0, false);
    ASSERT_NE(dot, nullptr);
    // 60 letters need 360 columns at 6 each and 720 at 12 each, so both strings reach their limit:
    // 320 for dots, 640 for anti-aliased text.
    EXPECT_EQ(render(*dot, std::string(60, 'A').c_str(), 12).width, 320);
    auto aa = lcd.createSDLcdFontAa(12, 24, 1, 0, true);
    ASSERT_NE(aa, nullptr);
    EXPECT_EQ(render(*aa, std::string(60, 'A').c_str(), 24).width, 640);

    FontFiles bitmapsOnly = FontFiles::locate();
    // Without an outline font there are no anti-aliased fonts, and the caller gets null. Dot fonts
    // are still handed out, even in a size the bitmaps lack, and keep their width with blank
    // cells.
    bitmapsOnly.outline.clear();
    const FtFontSet fonts(bitmapsOnly);
    TestLcd plain(nullptr, fonts);
    EXPECT_FALSE(plain.hasFontAa());
    EXPECT_EQ(plain.createSDLcdFontAa(12, 24, 0, 0, false), nullptr);
    auto other = plain.createSDLcdFont(5, 7, 0, 0, false);
    EXPECT_EQ(render(*other, "A", 7).inkInColumns(0, 5), 0) << "no outline font: blank cells";
}

TEST(FontFiles, AFontconfigAliasNamedLcfontIsPreferred) {
    const fs::path folder = fs::temp_directory_path() / "velmo_fontconfig";
    fs::create_directories(folder);
    {
        std::ofstream config(folder / "fonts.conf");
        // The system's configuration is included so that the installed fonts are still found; the
        // alias then answers a request for lcfont with IPAPGothic.
        config
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
               "<fontconfig>\n  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
               "  <alias binding=\"same\"><family>lcfont</family>"
               "<prefer><family>IPAPGothic</family></prefer></alias>\n</fontconfig>\n";
    }
    const char* previous = std::getenv("FONTCONFIG_FILE");
    // Copied because the pointer from getenv() may no longer hold the old value after setenv().
    const std::string saved = previous != nullptr ? previous : "";
    setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
    const FontFiles aliased = FontFiles::locate();
    // The variable is put back, or removed if it was not set, before the first assertion: a
    // failing ASSERT leaves the test at once and would pass the altered setting on to later tests.
    if (previous != nullptr) {
        setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    } else {
        unsetenv("FONTCONFIG_FILE");
    }
    fs::remove_all(folder);
    ASSERT_FALSE(aliased.preferred.empty());
    const FtFontSet fonts(aliased);
    // IPAPGothic comes with IPAGothic (fonts-ipafont-gothic): installed wherever Velmo builds.
    EXPECT_STREQ(fonts.outline()->family_name, "IPAPGothic");
    // The alias must be gone with the variable, so locate() has to look at the configuration anew
    // and not keep its earlier answer.
    EXPECT_TRUE(FontFiles::locate().preferred.empty()) << "no lcfont on this machine otherwise";
}

// Glyphs kept from earlier calls draw exactly what fresh fonts draw, whatever sizes and modes
// came in between (the faces are sized again only for glyphs not yet kept).
TEST(FtLcdFont, KeptGlyphsDrawWhatFreshFontsDraw) {
    // Sizes and modes alternate and then return: the first row comes back as the sixth, after 8 x
    // 16 and 5 x 10 were drawn. A glyph kept under too loose a key, or a face left at another
    // size, would show up there.
    const struct {
        const char* text;
        int cellWidth;
        int cellHeight;
        bool antiAliased;
    } calls[] = {
        {"Velmo \x93\xfa\x96\x7b", 6, 12, false},
        {"Velmo \x93\xfa\x96\x7b", 8, 16, true},
        {"\x87\x40 ~\\", 6, 12, false},
        {"Velmo \x93\xfa\x96\x7b", 5, 10, false},
        {"\x87\x40 ~\\", 8, 16, true},
        {"Velmo \x93\xfa\x96\x7b", 6, 12, false},
        {"Velmo \x93\xfa\x96\x7b", 8, 16, true},
        {"\x87\x40 ~\\", 6, 12, false},
    };
    // One set lives through the calls and gathers glyphs, while the set it is compared with is new
    // each time and has none.
    const FtFontSet kept(FontFiles::locate());
    for (const auto& c : calls) {
        const FtFontSet fresh(FontFiles::locate());
        FtLcdFont again(kept, c.cellWidth, c.cellHeight, 1, c.antiAliased, 640);
        FtLcdFont first(fresh, c.cellWidth, c.cellHeight, 1, c.antiAliased, 640);
        const Rendered a = render(again, c.text, c.cellHeight);
        const Rendered b = render(first, c.text, c.cellHeight);
        EXPECT_EQ(a.width, b.width) << c.text << " " << c.cellWidth;
        EXPECT_EQ(a.rows, b.rows) << c.text << " " << c.cellWidth;
        int ink = 0;
        for (const auto& row : a.rows) {
            for (unsigned char level : row) {
                // Ink is any level but 0 in anti-aliased text and exactly 0 in dot text. The count
                // keeps two equally blank pictures from passing as equal.
                ink += c.antiAliased ? level != 0 : level == 0;
            }
        }
        EXPECT_GT(ink, 0) << c.text << " " << c.cellWidth;
    }
}

TEST(GlyphCache, KeepsGlyphsByKeyAndEmptiesWhenFull) {
    GlyphCache cache;
    // The keys differ in kind alone, so a glyph stored from the bitmap font must not be found for
    // the outline font.
    const GlyphCache::Key a{GlyphCache::Kind::Bitmap, 6, 12, 0x41};
    const GlyphCache::Key b{GlyphCache::Kind::Outline, 6, 12, 0x41};
    GlyphCache::Glyph glyph;
    glyph.present = true;
    glyph.width = 3;
    cache.store(a, glyph);
    ASSERT_NE(cache.find(a), nullptr);
    EXPECT_EQ(cache.find(a)->width, 3);
    EXPECT_EQ(cache.find(b), nullptr);
    // Each pass stores a key not used before, until the first glyph is gone. That glyph already
    // takes one place, so the cache must have been emptied after at most capacity further stores;
    // the assertion ends the loop if it never is.
    for (int size = 1; cache.find(a) != nullptr; ++size) {
        ASSERT_LE(size, static_cast<int>(GlyphCache::capacity)) << "never emptied";
        cache.store({GlyphCache::Kind::Outline, size, size, 0x41}, {});
    }
}
