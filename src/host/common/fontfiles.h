#pragma once

#include <string>

// Where the host fonts for device text are. An empty path means "not there".
struct FontFiles {
    std::string bitmapSingle; // 6 x 12 dots, JIS X 0201 (shnm6x12r)
    std::string bitmapDouble; // 12 x 12 dots, JIS X 0208 (shnmk12)
    std::string outline;      // outline Japanese font (IPAGothic), for other sizes and AA text
    std::string preferred;    // a font fontconfig knows as "lcfont": wins over the others

    // Looks through fontconfig and the usual Debian folders. Throws FontError naming what is
    // missing and the package that brings it when device text could not be drawn.
    static FontFiles locate();
    // The family fontconfig must know exactly for a font to count as the preferred one.
    static constexpr const char* preferredFamily = "lcfont";
};
