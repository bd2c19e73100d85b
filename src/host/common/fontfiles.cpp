/*
 * Finds the host font files for drawing device text. locate asks fontconfig for a preferred
 * family, an outline font and two bitmap fonts, then tries fixed paths for those of the last three
 * still without a file. The preferred font alone is enough; without it the other three are all
 * required, and FontError lists what to install. The helpers return an empty string for "not
 * found", which is what locate tests at each stage.
 */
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

// Null when the name cannot be parsed. The configuration's substitutions and the defaults have to
// be filled in before FcFontMatch, which expects a completed pattern.
Pattern bestMatch(FcConfig* config, const char* family) {
    Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(family)));
    if (!pattern) {
        return nullptr;
    }
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    return Pattern(FcFontMatch(config, pattern.get(), &result));
}

// The pattern owns the text it hands out, so the path is copied into a string that outlives it.
std::string fileOf(const Pattern& match) {
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
        return {};
    }
    return reinterpret_cast<const char*>(file);
}

// A font can list several family names, for instance one per language, so each index is tried
// until fontconfig has no more. The comparison ignores ASCII case.
bool hasFamily(const Pattern& match, const char* family) {
    FcChar8* found = nullptr;
    for (int i = 0; match && FcPatternGetString(match.get(), FC_FAMILY, i, &found) == FcResultMatch;
         ++i) {
        if (strcasecmp(reinterpret_cast<const char*>(found), family) == 0) {
            return true;
        }
    }
    return false;
}

// fontconfig answers every request with some font; a family counts as known when the answer is
// that family, or (an alias) differs from the answer for a family nobody has.
std::string knownFamily(FcConfig* config, const char* family) {
    const Pattern match = bestMatch(config, family);
    if (hasFamily(match, family)) {
        return fileOf(match);
    }
    const std::string file = fileOf(match);
    // The answer for an unknown family is the general fallback font; getting the same file for the
    // requested family means that nothing specific was found.
    const std::string fallback = fileOf(bestMatch(config, "velmo-no-such-family"));
    return file != fallback ? file : std::string();
}

// Bitmap fonts are often hidden from matching; look for the file name among all fonts.
std::string findFileNamed(FcConfig* config, const std::string& name) {
    // An empty pattern puts no condition on the fonts, so the list covers all that the
    // configuration knows; only their file property is fetched.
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

// The order of the paths is the order of preference. The error_code overload makes an unreadable
// path count as absent instead of throwing.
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
    // Null when fontconfig cannot load its configuration; the fixed paths below are then the only
    // source.
    Config config(FcInitLoadConfigAndFonts());
    if (config) {
        files.preferred = knownFamily(config.get(), preferredFamily);
        // Checked by family, since the best match for an absent IPAGothic would be some other
        // font.
        if (const Pattern gothic = bestMatch(config.get(), "IPAGothic");
            hasFamily(gothic, "IPAGothic")) {
            files.outline = fileOf(gothic);
        }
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
    // With the preferred font found, the other fields may stay empty, and callers get them that
    // way.
    if (!files.preferred.empty()) {
        return files;
    }
    std::string missing;
    if (files.outline.empty()) {
        missing += "\n  the outline font IPAGothic (Debian package fonts-ipafont-gothic)";
    }
    // The bitmap fonts count as a pair: with shnm6x12r found but shnmk12 absent, both are reported
    // and the call throws, even if the outline font is there.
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
