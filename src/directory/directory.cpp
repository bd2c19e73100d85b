/*
 * Supplies the behaviour that directories share unless a subclass overrides it: the tests for
 * being set up and existing, the split into directory and file, and the choice of a coding. Paths
 * come from the subclass through getdir and getPathDelimiter.
 */
#include "directory/directory.h"

#include "directory/codingascii.h"
#include "directory/codingshiftjis.h"

#include <cassert>
#include <sys/stat.h>

bool Directory::isSetupDirectory() const {
    return dirstack != nullptr && dirstack->isSetup();
}

bool Directory::isExistentDirectory() const {
    std::string path;
    getdir(path);
    struct stat st {};
    // stat follows symbolic links, so a link to a directory counts as one.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Directory::splitDirFile(const char* src, std::string& dir, std::string& file) const {
    assert(src && "directory/directory");
    std::unique_ptr<CodingBase> coding = createCoding(src);
    if (coding == nullptr) {
        // An unknown coding system still gets its path split, byte by byte.
        coding = std::make_unique<CodingAscii>(src);
    }
    const int at = coding->searchReverse(getPathDelimiter());
    if (at < 0) {
        dir = src;
        file = src;
        return;
    }
    // The delimiter itself goes to neither part: "\a\b" splits into "\a" and "b", and "\b" into an
    // empty dir and "b".
    dir = coding->subString(0, at);
    file = coding->subString(at + 1, -1);
}

bool Directory::containsPath(const std::string&) const {
    return true;
}

std::unique_ptr<CodingBase> Directory::createCoding(const char* text) const {
    switch (codingSystem) {
    case 2:
        return std::make_unique<CodingShiftJis>(text);
    case 0:
    case 1:
    case 3:
        return std::make_unique<CodingAscii>(text);
    default:
        return nullptr;
    }
}

void Directory::findExistingNames(std::string&) const {}
