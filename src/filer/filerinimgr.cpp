/*
 * Answers lookups from two association tables, marloIni before filerIni, and merges their
 * extensions into one list.
 */
#include "filer/filerinimgr.h"

#include "filer/marloini.h"

#include <cstring>

FilerIniMgr::FilerIniMgr(FilerIniBase* filerIni, MarloIni* marloIni)
    : filerIni(filerIni), marloIni(marloIni) {}

const char* FilerIniMgr::getExecutableFileName(const char* filename) const {
    // Searches the whole path: for "b:\a.b\c" the text looked up is "b\c".
    const char* dot = std::strrchr(filename, '.');
    if (dot == nullptr) {
        return nullptr;
    }
    const char* ext = dot + 1;
    const char* found = marloIni != nullptr ? marloIni->getExecutableFileNameByExt(ext) : nullptr;
    if (found == nullptr && filerIni != nullptr) {
        found = filerIni->getExecutableFileNameByExt(ext);
    }
    return found;
}

std::string FilerIniMgr::getExtList() const {
    ExtList all;
    if (marloIni != nullptr) {
        // The temporary list lives until add has copied its texts.
        all.add(marloIni->getExtList().get());
    }
    if (filerIni != nullptr) {
        all.add(filerIni->getExtList().get());
    }
    return all.getExtListString();
}
