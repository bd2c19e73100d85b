/*
 * Keeps associations under normalized extensions; add and the lookup both go through normalizeExt,
 * so "TXT" and "txt" meet at one key.
 */
#include "filer/filerinibase.h"

std::string FilerIniBase::normalizeExt(const char* ext) {
    std::string out(ext);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

void FilerIniBase::add(const char* ext, const char* executable) {
    // emplace leaves an existing entry untouched.
    table.emplace(normalizeExt(ext), executable);
}

const char* FilerIniBase::getExecutableFileNameByExt(const char* ext) const {
    const auto it = table.find(normalizeExt(ext));
    // Points into the table's own string, so it is valid only while that entry lives.
    return it != table.end() ? it->second.c_str() : nullptr;
}

std::unique_ptr<ExtList> FilerIniBase::getExtList() const {
    auto list = std::make_unique<ExtList>();
    for (const auto& entry : table) {
        list->add(entry.first.c_str());
    }
    return list;
}
