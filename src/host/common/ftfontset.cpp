#include "host/common/ftfontset.h"

#include "host/common/fonterror.h"

FtFontSet::FtFontSet(const FontFiles& files) {
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0) {
        throw FontError("Cannot start FreeType to draw device text\n");
    }
    library.reset(raw);
    if (!files.preferred.empty()) {
        scalable = open(files.preferred);
        return;
    }
    if (!files.bitmapSingle.empty() && !files.bitmapDouble.empty()) {
        single = open(files.bitmapSingle);
        twoByte = open(files.bitmapDouble);
    }
    if (!files.outline.empty()) {
        scalable = open(files.outline);
    }
    if (!scalable && !hasBitmapFonts()) {
        throw FontError("Cannot draw device text: no font given\n");
    }
}

FtFontSet::Face FtFontSet::open(const std::string& path) const {
    FT_Face raw = nullptr;
    if (const FT_Error error = FT_New_Face(library.get(), path.c_str(), 0, &raw); error != 0) {
        throw FontError("Cannot read the font file \"" + path + "\" (FreeType error " +
                        std::to_string(error) + ")\n");
    }
    Face face(raw);
    // Bitmap fonts in JIS encodings have a single charmap of raw codes, not chosen by default.
    if (face->charmap == nullptr && face->num_charmaps > 0) {
        FT_Set_Charmap(face.get(), face->charmaps[0]);
    }
    return face;
}
