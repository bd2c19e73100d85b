// velmo-docshots ROMDIR OUTDIR: draws the ROM artwork and text samples as PNG pictures for the
// documentation, each on a 102 x 64 LCD or at the picture's own size, dots enlarged 4 times.
#include "host/common/fontfiles.h"
#include "host/common/ftfontset.h"
#include "host/common/ftlcdfont.h"
#include "host/common/pngwriter.h"
#include "romgenerror.h"
#include "textpicture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Output pixels per dot, in both directions.
constexpr int scale = 4;

// Pictures without artwork yet carry this first line (data/rom/tools/placeholders.py).
bool isPlaceholder(const fs::path& path) {
    // The marker is a comment, which TextPicture::parse() drops, so it has to be read from the
    // file itself. An empty file gives an empty line and counts as drawn.
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    return first.starts_with("// Placeholder:");
}

// A monochrome dot screen with the few operations the native library uses on the artwork.
class Screen {
public:
    Screen(int width, int height) : width(width), height(height), dots(width * height, 0) {}

    // Copies off dots as well as on dots, so the picture replaces what was below it. Parts outside
    // the screen are cut off by set().
    void put(const TextPicture& picture, int x, int y) {
        for (int r = 0; r < picture.height; ++r) {
            for (int c = 0; c < picture.width; ++c) {
                set(x + c, y + r, picture.dot(c, r));
            }
        }
    }
    void clear(int x1, int y1, int x2, int y2) {
        apply(x1, y1, x2, y2, [](int) { return 0; });
    }
    // Both corners belong to the area. Reversing the same area twice restores it.
    void reverse(int x1, int y1, int x2, int y2) {
        apply(x1, y1, x2, y2, [](int dot) { return 1 - dot; });
    }
    // Opaque two-level text in 6 x 12 cells, as gv_kput with font 0 and text mode 0.
    void text(const FtFontSet& fonts, int x, int y, const char* sjis) {
        // The cell size is in dots here, and the false asks for two-level output; writeAaSample()
        // passes true for the same parameter.
        FtLcdFont font(fonts, 6, 12, 0, false, 320);
        int textWidth = 0;
        unsigned char** rows = font.drawString(sjis, &textWidth);
        // Without rows nothing is drawn. In two-level output a 0 marks ink, hence the comparison
        // when a dot is set.
        for (int r = 0; rows != nullptr && r < 12; ++r) {
            for (int c = 0; c < textWidth; ++c) {
                set(x + c, y + r, rows[r][c] == 0);
            }
        }
        // The buffer goes back to the font that made it, after the last read.
        font.freeBuffer(rows);
    }
    // Each dot as a 4 x 4 square with a thin light gap, like the glass of the LCD.
    void write(const fs::path& path) const {
        const int w = width * scale;
        const int h = height * scale;
        std::vector<unsigned char> levels(static_cast<std::size_t>(w) * h, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The last column and last row of each 4 x 4 square form the gap, leaving 3 x 3
                // full pixels. Pixel x = 7 belongs to dot 1 and, as 7 % 4 is 3, lies in its gap.
                const bool gap = x % scale == scale - 1 || y % scale == scale - 1;
                const bool on = dots[(y / scale) * width + x / scale] != 0;
                // Higher levels are darker: 235 for an on dot and 14 for an off one, with 150 and
                // 0 in their gaps, so the grid stays visible in both.
                levels[static_cast<std::size_t>(y) * w + x] =
                    on ? (gap ? 150 : 235) : (gap ? 0 : 14);
            }
        }
        PngWriter::write(path.string(), w, h, levels);
    }

private:
    void set(int x, int y, bool on) {
        // Clipping here lets callers place pictures and text partly off the screen.
        if (x >= 0 && x < width && y >= 0 && y < height) {
            dots[y * width + x] = on ? 1 : 0;
        }
    }
    template <typename F> void apply(int x1, int y1, int x2, int y2, F f) {
        // Corners may come in either order and are both included, so 0 to 101 covers all 102
        // columns of an LCD.
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
            for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
                if (x >= 0 && x < width && y >= 0 && y < height) {
                    dots[y * width + x] = static_cast<unsigned char>(f(dots[y * width + x]));
                }
            }
        }
    }

    int width;
    int height;
    std::vector<unsigned char> dots;
};

// Anti-aliased text at the given expansion: real pixels, levels straight from the font.
void writeAaSample(const FtFontSet& fonts, const fs::path& path, int e,
                   const std::vector<const char*>& lines) {
    const int w = 102 * e;
    const int h = 64 * e;
    std::vector<unsigned char> levels(static_cast<std::size_t>(w) * h, 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // All sizes grow with e, so the glyphs are drawn at the larger size rather than enlarged
        // afterwards.
        FtLcdFont font(fonts, 6 * e, 12 * e, 0, true, 320 * e);
        int textWidth = 0;
        unsigned char** rows = font.drawString(lines[i], &textWidth);
        // Same line positions as the dot sample, in pixels: with e = 4 the second line starts at
        // (2 + 15) * 4 = 68.
        const int top = (2 + 15 * static_cast<int>(i)) * e;
        for (int r = 0; rows != nullptr && r < 12 * e && top + r < h; ++r) {
            // The text starts e pixels from the left, so at most w - e columns fit; for e = 4 that
            // is 404 of 408, and the last one written is column 407.
            for (int c = 0; c < std::min(textWidth, w - e); ++c) {
                levels[static_cast<std::size_t>(top + r) * w + e + c] = rows[r][c];
            }
        }
        font.freeBuffer(rows);
    }
    PngWriter::write(path.string(), w, h, levels);
}

// Every placeholder on one sheet, images by address then gaiji by code, packed in rows.
void writePlaceholderSheet(std::vector<TextPicture> pictures, const fs::path& path) {
    // Sorts its own copy of the list, leaving the caller's order alone. This must happen before
    // the layout takes pointers to the elements.
    std::stable_sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) {
        if (a.kind != b.kind) {
            return a.kind == TextPicture::Kind::Image;
        }
        return a.kind == TextPicture::Kind::Image
                   ? a.address < b.address
                   : (a.code != b.code ? a.code < b.code : a.copy < b.copy);
    });
    constexpr int sheetWidth = 320;
    constexpr int gap = 3;
    struct Placed {
        const TextPicture* picture;
        int x;
        int y;
    };
    // Positions are worked out first and drawn later, because the sheet's height is known only
    // once the last row is full.
    std::vector<Placed> placed;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (const auto& picture : pictures) {
        // The test for x > 0 keeps a picture wider than the sheet from opening a new row when it
        // already stands at the start of one. Three pictures 102 wide fit, at 0, 105 and 210; a
        // fourth would start at 315 and wraps.
        if (x > 0 && x + picture.width > sheetWidth) {
            x = 0;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        placed.push_back({&picture, x, y});
        x += picture.width + gap;
        // The tallest picture so far sets how far down the next row begins.
        rowHeight = std::max(rowHeight, picture.height);
    }
    Screen sheet(sheetWidth, y + rowHeight);
    for (const auto& p : placed) {
        sheet.put(*p.picture, p.x, p.y);
    }
    sheet.write(path);
}

} // namespace

// Loads the pictures into three groups (named images, glyphs with ink, placeholders), writes those
// groups as pictures, then composes sample screens from them and ends with the text samples. Files
// already written stay in place when a later step fails.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: velmo-docshots ROMDIR OUTDIR\n";
        return 1;
    }
    try {
        const fs::path romDir = argv[1];
        const fs::path out = argv[2];
        fs::create_directories(out);
        const FtFontSet fonts(FontFiles::locate());

        // Every drawn picture on its own: images named in their file names, and gaiji with ink.
        std::map<std::string, TextPicture> named;
        std::vector<TextPicture> glyphs;
        std::vector<TextPicture> placeholders;
        for (const char* folder : {"mmp", "gaiji"}) {
            for (const auto& entry : fs::directory_iterator(romDir / folder)) {
                if (entry.path().extension() != ".txt") {
                    continue;
                }
                // Parsed before the placeholder test, so placeholders must be well-formed too.
                auto picture = TextPicture::parseFile(entry.path().string());
                if (isPlaceholder(entry.path())) {
                    placeholders.push_back(std::move(picture));
                    continue;
                }
                const std::string stem = entry.path().stem().string();
                if (picture.kind == TextPicture::Kind::Image &&
                    stem.find('-') != std::string::npos) {
                    // The key is what follows the first hyphen: a stem "x-a-b" becomes "a-b".
                    // emplace() keeps the first picture if a name turns up twice. Images without a
                    // hyphen are left out of the output.
                    named.emplace(stem.substr(stem.find('-') + 1), std::move(picture));
                } else if (picture.kind == TextPicture::Kind::Gaiji &&
                           std::any_of(picture.rows.begin(), picture.rows.end(),
                                       [](const std::string& row) {
                                           // A glyph with no on dot is valid but has nothing to
                                           // show.
                                           return row.find('#') != std::string::npos;
                                       })) {
                    glyphs.push_back(std::move(picture));
                }
            }
        }
        for (const auto& [name, picture] : named) {
            // The busy frames share one strip, drawn below, instead of getting a file each.
            if (name.starts_with("busy")) {
                continue;
            }
            Screen screen(picture.width, picture.height);
            screen.put(picture, 0, 0);
            screen.write(out / ("rom-" + name + ".png"));
        }
        // Frames are 28 dots apart, 24 for the frame and 4 of space; the space after the last one
        // is taken off, which gives 304.
        Screen busy(11 * 28 - 4, 12);
        for (int f = 0; f < 11; ++f) {
            char name[16];
            // Two digits with a leading zero, so the names run from busy00 to busy10. A missing
            // one makes at() throw and ends the program with its message.
            std::snprintf(name, sizeof name, "busy%02d", f);
            busy.put(named.at(name), 28 * f, 0);
        }
        busy.write(out / "rom-busy.png");
        std::sort(glyphs.begin(), glyphs.end(),
                  [](const auto& a, const auto& b) { return a.code < b.code; });
        // Glyphs 12 dots wide at steps of 16, again without the last space: three of them need 3 *
        // 16 - 4 = 44.
        Screen marks(static_cast<int>(glyphs.size()) * 16 - 4, 12);
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            marks.put(glyphs[i], 16 * static_cast<int>(i), 0);
        }
        marks.write(out / "rom-gaiji.png");
        writePlaceholderSheet(placeholders, out / "rom-placeholders.png");

        // The artwork where the native library puts it.
        Screen menu(102, 64);
        // The title bar goes down first, then a gap is cleared in it, then the title is written
        // into the gap.
        menu.put(named.at("titlebar"), 0, 0);
        menu.clear(36 - 6, 0, 36 + 24 + 6, 12); // title of 4 characters at x = (103 - 24) / 2
        menu.text(fonts, 39, 0, "MENU");
        const char* items[] = {"Open", "Settings", "\x8e\x9e\x8c\x76", "About"};
        for (int r = 0; r < 4; ++r) {
            // Items start at y = 13, 26, 39 and 52, each 12 dots high with one free row between
            // them; the last ends at the bottom edge of the screen.
            menu.text(fonts, 0, 13 * (r + 1), items[r]);
        }
        // The 26 is the top of the second item, "Settings", so the mark stands beside that line.
        menu.put(named.at("submenu"), 98, 26 + 2);
        menu.put(named.at("scrolldown"), 92, 3);
        menu.put(named.at("scrollup"), 83, 3);
        // Selects the first item. It comes after the text, whose opaque cells would otherwise
        // overwrite the reversed dots.
        menu.reverse(0, 13, 101, 25);
        menu.write(out / "screen-menu.png");

        // A settings list: a choice item with the list mark, and one being edited.
        const auto gaiji = [&glyphs](unsigned code) -> const TextPicture& {
            return *std::find_if(glyphs.begin(), glyphs.end(),
                                 [code](const TextPicture& g) { return g.code == code; });
        };
        Screen list(102, 64);
        list.put(named.at("titlebar"), 0, 0);
        // Clears columns 21 to 81 around a title that covers 27 to 74.
        list.clear(27 - 6, 0, 27 + 48 + 6, 12); // "Settings" at x = (103 - 48) / 2
        list.text(fonts, 27, 0, "Settings");
        list.text(fonts, 0, 13, "Sound");
        list.put(gaiji(0xF89C), 62, 13);
        list.text(fonts, 70, 13, "On");
        list.text(fonts, 0, 26, "Light");
        list.put(gaiji(0xF89A), 62, 26);
        list.text(fonts, 70, 26, "Auto");
        list.text(fonts, 0, 39, "Clock");
        list.put(named.at("submenu"), 98, 39 + 2);
        list.write(out / "screen-list.png");

        Screen message(102, 64);
        message.put(named.at("messagebox"), 0, 0);
        message.text(fonts, 2, 6, "File saved.");
        message.text(fonts, 2, 19, "b:\\memo.txt");
        message.text(fonts, 2, 32, "\x8a\xbf\x8e\x9a\x82\xc6\x82\xa9\x82\xc8");
        message.write(out / "screen-message.png");

        Screen cancel(102, 64);
        cancel.put(named.at("fulldialog"), 0, 0);
        cancel.text(fonts, 8, 10, "\x90\xdd\x92\xe8\x82\xf0\x83\x4c\x83\x83\x83\x93");
        cancel.text(fonts, 8, 24, "\x83\x5a\x83\x8b\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48");
        // Reverses 26 x 13 dots, both corners included; the dialog screen below uses an area of
        // the same size for its selection.
        cancel.reverse(11, 41, 36, 53);
        cancel.write(out / "screen-cancel.png");

        Screen framed(102, 64);
        // The dialog is set in from the corner, but the text and the reversed area that follow
        // still count from the corner of the screen.
        framed.put(named.at("dialog"), 1, 6);
        framed.text(fonts, 4, 8, "Delete the");
        framed.text(fonts, 4, 21, "file?");
        framed.reverse(57, 39, 82, 51);
        framed.write(out / "screen-dialog.png");

        Screen keyboard(102, 64);
        keyboard.put(named.at("keyboard"), 0, 0);
        keyboard.text(fonts, 1, 1, "velmo");
        // Keys are 7 dots apart across and 9 down, and the factors count from 0: fourth key of the
        // third row, columns 28 to 33 and rows 46 to 53.
        keyboard.reverse(7 + 7 * 3, 28 + 9 * 2, 7 + 7 * 3 + 5, 35 + 9 * 2); // key "f"
        keyboard.write(out / "screen-keyboard.png");

        Screen waiting(102, 64);
        waiting.put(named.at("busy03"), 40, 20);
        waiting.write(out / "screen-busy.png");

        // Text samples: ASCII, half-width katakana, kanji and kana, in both text modes.
        const std::vector<const char*> lines = {
            "ASCII: Velmo 0.1",
            "\xc3\xb7\xbd\xc4 \xb6\xc0\xb6\xc5",
            "\x8a\xbf\x8e\x9a\x82\xc6\x82\xa9\x82\xc8",
            "[b:\\] 12:34 OK!",
        };
        Screen dots(102, 64);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            dots.text(fonts, 1, 2 + 15 * static_cast<int>(i), lines[i]);
        }
        dots.write(out / "text-dot.png");
        // Given the same lines and the same enlargement, this picture comes out at 408 x 256 like
        // text-dot.png, so the two can be compared side by side.
        writeAaSample(fonts, out / "text-aa.png", scale, lines);
    } catch (const std::exception& error) {
        // Picture names that at() cannot find and folders that cannot be listed end up here, and
        // the exit code tells the calling script.
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
