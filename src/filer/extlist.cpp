/*
 * Gathers extension texts in a std::set, so duplicates across merged lists collapse and the joined
 * string is sorted.
 */
#include "filer/extlist.h"

void ExtList::add(const char* ext) {
    exts.insert(ext);
}

void ExtList::add(const ExtList* other) {
    if (other != nullptr) {
        exts.insert(other->exts.begin(), other->exts.end());
    }
}

std::string ExtList::getExtListString() const {
    std::string out;
    for (const std::string& e : exts) {
        out += e;
        out.push_back(',');
    }
    return out;
}
