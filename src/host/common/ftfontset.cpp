/*
 * Opens the FreeType library and the faces that text is drawn with. The constructor chooses which
 * files to open, and open() turns a path into a face, unpacking gzip files into memory first. When
 * it throws part way, the members already set release what they hold.
 */
#include "host/common/ftfontset.h"

#include "host/common/fonterror.h"

#include <zlib.h>

namespace {

// The whole content of a gzip file, or false when it cannot be read.
bool gunzip(const std::string& path, std::vector<unsigned char>& content) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    unsigned char chunk[65536];
    int got = 0;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0) {
        content.insert(content.end(), chunk, chunk + got);
    }
    // gzread returns 0 at the end of the data and a negative number on an error.
    const bool ok = got == 0;
    gzclose(file);
    return ok;
}

} // namespace

FtFontSet::FtFontSet(const FontFiles& files) {
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0) {
        throw FontError("Cannot start FreeType to draw device text\n");
    }
    library.reset(raw);
    if (!files.preferred.empty()) {
        scalable = open(files.preferred);
        // The bitmap faces stay null, so hasBitmapFonts() is false and text of every size uses
        // this face.
        return;
    }
    // The bitmap fonts count only as a pair; one alone is not opened.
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

FtFontSet::Face FtFontSet::open(const std::string& path) {
    FT_Face raw = nullptr;
    FT_Error error = 0;
    if (path.ends_with(".gz")) {
        std::vector<unsigned char> content;
        if (!gunzip(path, content)) {
            throw FontError("Cannot read the font file \"" + path + "\"\n");
        }
        // FreeType reads a memory face from these bytes without copying them, so they must stay in
        // place until the face is closed. A list does not move its elements when it grows.
        const auto& kept = unpacked.emplace_back(std::move(content));
        error = FT_New_Memory_Face(library.get(), kept.data(), static_cast<FT_Long>(kept.size()), 0,
                                   &raw);
    } else {
        error = FT_New_Face(library.get(), path.c_str(), 0, &raw);
    }
    if (error != 0) {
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
