#pragma once

#include "host/common/fontfiles.h"
#include "host/common/glyphcache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <list>
#include <memory>
#include <vector>

// The opened host fonts: one FreeType library and its faces, shared by the per-call fonts.
// Not thread-safe; all text is drawn on the emulation thread.
class FtFontSet {
public:
    // Opens the fonts of files; the preferred font, when given, replaces all others. Throws
    // FontError naming the file that cannot be read, or when no font is given at all.
    explicit FtFontSet(const FontFiles& files);

    // Single-byte (JIS X 0201) and two-byte (JIS X 0208) 12-dot bitmap faces; null when absent.
    FT_Face bitmapSingle() const { return single.get(); }
    FT_Face bitmapDouble() const { return twoByte.get(); }
    bool hasBitmapFonts() const { return single && twoByte; }
    // The scalable face for other cell sizes and for anti-aliased text; null when absent.
    FT_Face outline() const { return scalable.get(); }
    // Rendered glyphs of these faces, kept across text calls.
    GlyphCache& glyphCache() const { return glyphs; }

private:
    struct LibraryDeleter {
        void operator()(FT_Library library) const { FT_Done_FreeType(library); }
    };
    struct FaceDeleter {
        void operator()(FT_Face face) const { FT_Done_Face(face); }
    };
    using Face = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

    Face open(const std::string& path);

    // Declared before the faces so that they outlive them.
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library;
    // Compressed fonts unpacked once: FreeType would re-inflate them from the start at every
    // backward seek, that is at nearly every glyph.
    std::list<std::vector<unsigned char>> unpacked;
    Face single;
    Face twoByte;
    Face scalable;
    mutable GlyphCache glyphs;
};
