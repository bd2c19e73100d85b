#pragma once

#include <QString>

#include <utility>
#include <vector>

// The texts of the Help menu, as rich text.
class HelpTexts {
public:
    // Help > Keys: rows of (what, key), grouped under their headings (a row with an empty key
    // is a heading).
    static QString keys(const std::vector<std::pair<QString, QString>>& rows);
    // Help > About: the version, the libraries with their versions and licences, and where the
    // desktop's settings and the log are.
    static QString about(const QString& settingsFile, const QString& logPlace);
    // The libraries, one "name version (licence)" each.
    static std::vector<QString> libraries();
};
