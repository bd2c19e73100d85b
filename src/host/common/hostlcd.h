#pragma once

#include "host/common/ftfontset.h"
#include "lcd/sdlcd.h"

// The part of every front end's display window that is not about the window: the host fonts.
// Front ends derive from it and paint in updateWindow.
class HostLcd : public SDLcd {
public:
    // fonts stays with the caller and must outlive this object.
    HostLcd(CMLcd* cmlcd, const FtFontSet& fonts) : SDLcd(cmlcd), fonts(fonts) {}

    // Anti-aliased text needs the outline font.
    bool hasFontAa() override;
    std::unique_ptr<SDLcdFont> createSDLcdFont(int cellWidth, int cellHeight, int fontFlag,
                                               int spacing, bool charsetFlag) override;
    std::unique_ptr<SDLcdFont> createSDLcdFontAa(int cellWidth, int cellHeight, int fontFlag,
                                                 int spacing, bool charsetFlag) override;

protected:
    // The virtual screen's width in real pixels (320 x expansion): rendered text stops there.
    // The display model's, which follows changes of the expansion.
    virtual int getRealWidth320() const;

private:
    const FtFontSet& fonts;
};
