// velmo.ini, the association file: load it, write the table back as "*.ext executable" lines,
// load that: the same table. Every association is found again through a file name.
#include "filer/filerinimgr.h"
#include "filer/marloini.h"
#include "support.h"

#include <map>
#include <string>

namespace {

// Made on the first call and kept until the process ends, so each input writes the same two file
// names in one directory.
fuzz::ScratchDir& scratch() {
    static fuzz::ScratchDir dir;
    return dir;
}

// The table as loaded.
class Table : public MarloIni {
public:
    const std::map<std::string, std::string>& entries() const { return table; }
};

// Changes only the bytes a to z, whatever the locale; other bytes pass through as they are.
std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input =
        scratch().write("velmo.ini", std::string_view(reinterpret_cast<const char*>(data), size));
    Table first;
    first.load(input.c_str());

    // The map iterates in key order, so keys bmp and txt give the list "bmp,txt,", with a comma
    // after the last one too. getExtList() must match that order and that ending.
    std::string text, extList;
    for (const auto& [ext, executable] : first.entries()) {
        text += "*." + ext + " " + executable + "\n";
        extList += ext + ",";
    }
    const std::string saved = scratch().write("saved.ini", text);
    Table second;
    second.load(saved.c_str());
    // The map comparison decides; the lookups below only name the entries that were lost or
    // changed. An entry found only in the second table leaves the list empty, and then the two
    // counts show it.
    if (second.entries() != first.entries()) {
        std::string lines;
        for (const auto& [ext, executable] : first.entries()) {
            const char* again = second.getExecutableFileNameByExt(ext.c_str());
            if (again == nullptr || executable != again) {
                lines += " '" + fuzz::show(ext) + "' -> '" + fuzz::show(executable) + "'";
            }
        }
        fuzz::fail("associations lost or changed when written back:" + lines + " (" +
                   std::to_string(first.entries().size()) + " entries, " +
                   std::to_string(second.entries().size()) + " reloaded)");
    }

    const FilerIniMgr manager(nullptr, &first);
    fuzz::require(manager.getExtList() == extList, "the extension list is the table's keys");
    for (const auto& [ext, executable] : first.entries()) {
        // The explicit length 2 keeps the NUL in the searched set; a plain literal would end
        // before it.
        if (ext.find_first_of(std::string_view(".\0", 2)) != std::string::npos) {
            continue; // no file name ends in such an extension
        }
        // For txt these are b:\dir.x\file.txt and FILE.TXT: a dot in the folder name must not be
        // taken for the extension, and upper case must find the same entry.
        for (const std::string& name : {"b:\\dir.x\\file." + ext, "FILE." + upper(ext)}) {
            const char* found = manager.getExecutableFileName(name.c_str());
            fuzz::require(found != nullptr && executable == found,
                          "'" + fuzz::show(name) + "' finds its association");
        }
    }
    return 0;
}
