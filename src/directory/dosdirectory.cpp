/*
 * Holds a directory in DOS syntax as a drive letter and a stack of names. Incoming paths are split
 * at backslashes by DirStackSjis and normalized, then either stored or compared with the stored
 * stack; getdir joins the parts again. The root of a drive has an empty stack and therefore counts
 * as not set up.
 */
#include "directory/dosdirectory.h"

#include "base/throwable.h"
#include "directory/dirstacksjis.h"

#include <cassert>

namespace {

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

// Coding system 2 makes createCoding choose Shift-JIS, in step with the DirStackSjis used for
// splitting here.
DosDirectory::DosDirectory() : Directory(2) {}

DosDirectory::DosDirectory(const char* path) : Directory(2) {
    DosDirectory::setdir(path);
}

bool DosDirectory::hasDriveRoot(const char* path) {
    // The tests stop at the first mismatch, so a path shorter than three characters is not read
    // beyond its terminator.
    return path[0] != '\0' && path[1] == ':' && path[2] == '\\';
}

void DosDirectory::setdir(const char* path) {
    if (path[0] == '\0') {
        // Clearing the path leaves the drive letter as it was.
        dirstack.reset();
    } else if (hasDriveRoot(path)) {
        driveLetter = path[0];
        // The offset 3 skips the drive, colon and backslash: "C:\a\..\b" is split from "a" on and
        // normalizes to "b".
        dirstack = std::make_unique<DirStackSjis>(path + 3, '\\');
    }
    if (dirstack != nullptr) {
        dirstack->normalize();
    }
}

int DosDirectory::chdir(const char* path) {
    if (path[0] == '\0') {
        return 0;
    }
    // A leading backslash replaces the names but keeps the drive; a drive root replaces both.
    if (path[0] == '\\') {
        dirstack = std::make_unique<DirStackSjis>(path + 1, '\\');
    } else if (hasDriveRoot(path)) {
        driveLetter = path[0];
        dirstack = std::make_unique<DirStackSjis>(path + 3, '\\');
    } else if (path[1] == ':') {
        driveLetter = path[0];
    } else {
        auto relative = std::make_unique<DirStackSjis>(path, '\\');
        if (dirstack != nullptr) {
            // The names move over from relative, and the normalization below resolves a leading
            // "..": "..\b" from "C:\work\a" gives "C:\work\b".
            dirstack->concat(relative.get());
        } else {
            dirstack = std::move(relative);
        }
    }
    if (dirstack != nullptr) {
        dirstack->normalize();
    }
    return 0;
}

int DosDirectory::getdir(std::string& buf) const {
    buf.assign(1, driveLetter);
    buf.push_back(':');
    if (dirstack != nullptr) {
        // An empty stack adds nothing, so the root comes out as "C:" without a backslash.
        buf += dirstack->toFullPath('\\');
    }
    return 0;
}

int DosDirectory::getRestPath(const char* path, std::string& restpath) const {
    assert(path && "directory/dosdirectory");
    std::unique_ptr<DirStack> s;
    bool absolute = true;
    if (path[0] == '\\') {
        s = std::make_unique<DirStackSjis>(path + 1, '\\');
    } else if (hasDriveRoot(path)) {
        // Letters are compared only when the path names a drive; a path starting with a backslash
        // is taken to be on this one.
        if (!isSameDriveLetter(path[0])) {
            throw DirectoryException();
        }
        s = std::make_unique<DirStackSjis>(path + 3, '\\');
    } else {
        s = std::make_unique<DirStackSjis>(path, '\\');
        absolute = false;
        // A relative path names something below this directory; one that climbs out of it
        // does not lie below it.
        if (s->climbsAboveRoot()) {
            throw DirectoryException();
        }
    }
    // Must follow the climbing test, which needs the ".." still in place, and precede rest, which
    // compares name by name.
    s->normalize();
    // With "C:\work" set, "C:\work\a\..\b" leaves "\b", while "C:\other" gives null and throws.
    // When no directory is set up, the whole path is the rest.
    if (absolute && isSetupDirectory()) {
        s = dirstack->rest(s.get());
    }
    if (s == nullptr) {
        throw DirectoryException();
    }
    restpath = s->toFullPath('\\');
    return 0;
}

void DosDirectory::getReplacePath(std::string& buf) const {
    // There is no trailing backslash, and a non-empty rest path starts with one, so the two can be
    // joined directly.
    getdir(buf);
}

bool DosDirectory::isAbsoluteDirectory(const char* path) const {
    return path[0] == '\\' || hasDriveRoot(path);
}

void DosDirectory::caseConvertion(std::string&) const {}

void DosDirectory::splitDirFile(const char* src, std::string& dir, std::string& file) const {
    Directory::splitDirFile(src, dir, file);
    // Splitting "C:\file" leaves "C:"; with its backslash back it satisfies hasDriveRoot and names
    // the root.
    if (!dir.empty() && dir.back() == ':') {
        dir.push_back('\\');
    }
}

std::unique_ptr<Directory> DosDirectory::createDirectory(std::unique_ptr<DirStack> s) const {
    auto d = std::make_unique<DosDirectory>();
    d->driveLetter = driveLetter;
    // The new directory takes over the stack without normalizing it and keeps this one's drive.
    d->dirstack = std::move(s);
    return d;
}

bool DosDirectory::isSameDriveLetter(char c) const {
    return upper(c) == upper(driveLetter);
}
