#pragma once

#include "filer/filerinibase.h"

#include <cstddef>
#include <string>

// The user's association file: lines "*.ext executable".
class MarloIni : public FilerIniBase {
public:
    // Longest line taken into account, in characters before the line end.
    static constexpr std::size_t maxLineLength = 1023;

    // A file that cannot be opened leaves the table unchanged.
    void load(const char* path) override;
    // Adds the association a line defines, if it defines one.
    void parseLine(std::string line);
};
