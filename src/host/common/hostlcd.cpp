/*
 * Creates the fonts for a display window from the host's faces. Plain text is laid out in virtual
 * dots and anti-aliased text in real pixels, so each kind gets its own width limit.
 */
#include "host/common/hostlcd.h"

#include "host/common/ftlcdfont.h"
#include "lcd/cmlcd.h"

#include <cassert>

namespace {
constexpr int virtualScreenWidth = 320; // in dots
}

int HostLcd::getRealWidth320() const {
    assert(cmlcd != nullptr && "host/common/hostlcd");
    return cmlcd->getRealWidth320();
}

bool HostLcd::hasFontAa() {
    return fonts.outline() != nullptr;
}

// The font flag and the character-set flag choose nothing on this host.
std::unique_ptr<SDLcdFont> HostLcd::createSDLcdFont(int cellWidth, int cellHeight, int, int spacing,
                                                    bool) {
    return std::make_unique<FtLcdFont>(fonts, cellWidth, cellHeight, spacing, false,
                                       virtualScreenWidth);
}

std::unique_ptr<SDLcdFont> HostLcd::createSDLcdFontAa(int cellWidth, int cellHeight, int,
                                                      int spacing, bool) {
    if (!hasFontAa()) {
        // Null tells the caller that there is no anti-aliased font.
        return nullptr;
    }
    // The limit is read once, here: a font made before a change of expansion keeps the old width.
    return std::make_unique<FtLcdFont>(fonts, cellWidth, cellHeight, spacing, true,
                                       getRealWidth320());
}
