#pragma once

#include "filer/filerinibase.h"

#include <string>

class MarloIni;

// Finds the executable associated with a file name; asks the user's table first, then the
// second table if there is one. Owns neither.
class FilerIniMgr {
public:
    FilerIniMgr(FilerIniBase* filerIni, MarloIni* marloIni);

    // Looks up the text after the last '.' of filename (of the whole path); null when there is
    // no '.' or no association.
    const char* getExecutableFileName(const char* filename) const;
    // The extensions of both tables, sorted, each followed by ",".
    std::string getExtList() const;

private:
    FilerIniBase* filerIni; // not owned, may be null
    MarloIni* marloIni;     // not owned, may be null
};
