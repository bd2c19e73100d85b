#pragma once

#include "lcd/sdlcdfont.h"

#include <memory>

class CMLcd;

// The host window that shows the emulated display and hands out host fonts.
class SDLcd {
public:
    explicit SDLcd(CMLcd* cmlcd) : cmlcd(cmlcd) {}
    virtual ~SDLcd() = default;
    SDLcd(const SDLcd&) = delete;
    SDLcd& operator=(const SDLcd&) = delete;

    // Whether createSDLcdFontAa can give anti-aliased fonts.
    virtual bool hasFontAa() { return false; }
    // Copies the display's shown window to the host screen.
    virtual void updateWindow() = 0;
    // A two-level font. Cell sizes are in dots; a two-byte character is two cells wide. Null
    // when the host has no such font.
    virtual std::unique_ptr<SDLcdFont> createSDLcdFont(int cellWidth, int cellHeight, int fontFlag,
                                                       int spacing, bool charsetFlag) = 0;
    // An anti-aliased font, cell sizes in host pixels; null when the host has none.
    virtual std::unique_ptr<SDLcdFont> createSDLcdFontAa(int /*cellWidth*/, int /*cellHeight*/,
                                                         int /*fontFlag*/, int /*spacing*/,
                                                         bool /*charsetFlag*/) {
        return nullptr;
    }

    CMLcd* getCMLcd() const { return cmlcd; }

protected:
    CMLcd* cmlcd;
};
