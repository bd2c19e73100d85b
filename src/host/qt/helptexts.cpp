/*
 * Builds the Help menu's rich text by adding HTML fragments into one string. The about text takes
 * its library lines from libraries(), which returns plain text, and escapes them itself; the table
 * of keys is made from the caller's rows alone. No state is kept between calls. Text from outside
 * is escaped at the point where it enters the markup, so callers pass it plain.
 */
#include "host/qt/helptexts.h"

#include <QObject>
#include <QtGlobal>

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gif_lib.h>
#include <png.h>

QString HelpTexts::keys(const std::vector<std::pair<QString, QString>>& rows) {
    QString html = QStringLiteral("<table cellspacing=\"2\">");
    for (const auto& [what, key] : rows) {
        // An empty key turns the row into a heading that spans both columns.
        if (key.isEmpty()) {
            html += QStringLiteral("<tr><td colspan=\"2\"><b>%1</b></td></tr>")
                        .arg(what.toHtmlEscaped());
        } else {
            // Both values go in through one arg() call: with chained calls, a "%2" inside what
            // would itself be replaced by the key.
            html += QStringLiteral("<tr><td>%1</td><td>&nbsp;&nbsp;<tt>%2</tt></td></tr>")
                        .arg(what.toHtmlEscaped(), key.toHtmlEscaped());
        }
    }
    return html + QStringLiteral("</table>");
}

// Qt, SDL, Fontconfig and libpng are asked at run time, so their lines name the library loaded;
// the FreeType and giflib numbers are macros, fixed by the headers at build time.
std::vector<QString> HelpTexts::libraries() {
    SDL_version sdl{};
    SDL_GetVersion(&sdl);
    // One number holds all three parts: 21402 gives 21402 / 10000 = 2, 21402 / 100 % 100 = 14 and
    // 21402 % 100 = 2, shown as 2.14.2.
    const int fc = FcGetVersion();
    return {
        QStringLiteral("Qt %1 (LGPL 3)").arg(QString::fromLatin1(qVersion())),
        QStringLiteral("SDL %1.%2.%3 (zlib licence)").arg(sdl.major).arg(sdl.minor).arg(sdl.patch),
        QStringLiteral("FreeType %1.%2.%3 (FreeType licence)")
            .arg(FREETYPE_MAJOR)
            .arg(FREETYPE_MINOR)
            .arg(FREETYPE_PATCH),
        QStringLiteral("Fontconfig %1.%2.%3 (MIT licence)")
            .arg(fc / 10000)
            .arg(fc / 100 % 100)
            .arg(fc % 100),
        QStringLiteral("libpng %1 (libpng licence)")
            .arg(QString::fromLatin1(png_get_libpng_ver(nullptr))),
        QStringLiteral("giflib %1.%2.%3 (MIT licence)")
            .arg(GIFLIB_MAJOR)
            .arg(GIFLIB_MINOR)
            .arg(GIFLIB_RELEASE),
        QStringLiteral("CLI11 (BSD 3-clause licence)"),
        QStringLiteral("Shinonome fonts (public domain), IPAGothic (IPA Font Licence)"),
    };
}

QString HelpTexts::about(const QString& settingsFile, const QString& logPlace) {
    QString html = QObject::tr("<h3>Velmo %1</h3>"
                               "<p>An emulator of the Taviko wrist computer.</p>")
                       .arg(QStringLiteral(VELMO_VERSION));
    // This paragraph stays open across the loop and is closed after it.
    html += QObject::tr("<p><b>Libraries</b><br>");
    for (const QString& l : libraries()) {
        html += l.toHtmlEscaped() + QStringLiteral("<br>");
    }
    html += QStringLiteral("</p>");
    html += QObject::tr("<p><b>Desktop settings</b><br>%1</p>").arg(settingsFile.toHtmlEscaped());
    html += QObject::tr("<p><b>Log</b><br>%1</p>").arg(logPlace.toHtmlEscaped());
    return html;
}
