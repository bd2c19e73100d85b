#include "host/common/fontfiles.h"

#include "host/common/fonterror.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <memory>
#include <strings.h>

namespace {

struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
using Config = std::unique_ptr<FcConfig, ConfigDeleter>;
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The file of the font fontconfig picks for family, if its family really is that one (fontconfig
// always answers with some font).
std::string matchFamily(FcConfig* config, const char* family) {
    Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(family)));
    if (!pattern) {
        return {};
    }
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(config, pattern.get(), &result));
    if (!match) {
        return {};
    }
    for (int i = 0;; ++i) {
        FcChar8* found = nullptr;
        if (FcPatternGetString(match.get(), FC_FAMILY, i, &found) != FcResultMatch) {
            return {};
        }
        if (strcasecmp(reinterpret_cast<const char*>(found), family) == 0) {
            break;
        }
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
        return {};
    }
    return reinterpret_cast<const char*>(file);
}

// Bitmap fonts are often hidden from matching; look for the file name among all fonts.
std::string findFileNamed(FcConfig* config, const std::string& name) {
    Pattern pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(FC_FILE, nullptr));
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts(
        FcFontList(config, pattern.get(), objects.get()));
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
                std::filesystem::path(reinterpret_cast<const char*>(file)).filename() == name) {
                return reinterpret_cast<const char*>(file);
            }
        }
    }
    return {};
}

std::string firstExisting(std::initializer_list<const char*> paths) {
    for (const char* path : paths) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) {
            return path;
        }
    }
    return {};
}

} // namespace

FontFiles FontFiles::locate() {
    FontFiles files;
    Config config(FcInitLoadConfigAndFonts());
    if (config) {
        files.preferred = matchFamily(config.get(), preferredFamily);
        files.outline = matchFamily(config.get(), "IPAGothic");
        files.bitmapSingle = findFileNamed(config.get(), "shnm6x12r.pcf.gz");
        files.bitmapDouble = findFileNamed(config.get(), "shnmk12.pcf.gz");
    }
    if (files.outline.empty()) {
        files.outline = firstExisting({"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                                       "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"});
    }
    if (files.bitmapSingle.empty()) {
        files.bitmapSingle = firstExisting({"/usr/share/fonts/X11/misc/shnm6x12r.pcf.gz"});
    }
    if (files.bitmapDouble.empty()) {
        files.bitmapDouble = firstExisting({"/usr/share/fonts/X11/misc/shnmk12.pcf.gz"});
    }
    if (!files.preferred.empty()) {
        return files;
    }
    std::string missing;
    if (files.outline.empty()) {
        missing += "\n  the outline font IPAGothic (Debian package fonts-ipafont-gothic)";
    }
    if (files.bitmapSingle.empty() || files.bitmapDouble.empty()) {
        missing += "\n  the 12-dot bitmap fonts shnm6x12r and shnmk12 (Debian package "
                   "xfonts-shinonome)";
    }
    if (!missing.empty()) {
        throw FontError("Cannot draw device text: no font named \"lcfont\" and missing:" + missing +
                        "\n");
    }
    return files;
}
