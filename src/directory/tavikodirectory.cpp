#include "directory/tavikodirectory.h"

#include "base/throwable.h"
#include "directory/cessjis.h"
#include "directory/directoryconverter.h"
#include "directory/dirstacksjis.h"

#include <cassert>
#include <sys/stat.h>

namespace {

bool anyNameEndsInLoneLeadByte(const DirStack& s) {
    for (const std::string& name : s.getNames()) {
        if (CesSjis::endsInLoneLeadByte(name)) {
            return true;
        }
    }
    return false;
}

} // namespace

TavikoDirectory::TavikoDirectory(Directory* local, Log* log) : localDirectory(local), log(log) {
    driveLetter = 'b';
    codingSystem = 2;
}

TavikoDirectory::TavikoDirectory(Directory* local, const char* path, Log* log)
    : DosDirectory(path), localDirectory(local), log(log) {
    driveLetter = 'b';
    codingSystem = 2;
}

int TavikoDirectory::chdir(const char* path) {
    std::unique_ptr<DirStack> target;
    try {
        if (!isValidNewPath(path)) {
            return 1;
        }
        const DirectoryConverter converter(this, localDirectory, log);
        std::string hostPath;
        converter.convert(path, hostPath);
        struct stat st {};
        if (::stat(hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return 1;
        }
        target = restStack(path);
        // getcdir answers in 64 bytes with its NUL: a deeper directory could not be told whole.
        if (target->toFullPath('\\').size() > maxCurrentPathLength) {
            return 1;
        }
    } catch (const DirectoryConverterException&) {
        return 1;
    } catch (const DirectoryException&) {
        return 1;
    }
    // The names themselves, not their text: joining them again could pair a delimiter with
    // a lead byte, and the drive stays b:.
    dirstack = std::move(target);
    return 0;
}

std::unique_ptr<DirStack> TavikoDirectory::restStack(const char* path) const {
    assert(path && "directory/tavikodirectory");
    std::unique_ptr<DirStack> s;
    const bool hasDrive = path[0] != '\0' && path[1] == ':';
    if (hasDrive && !isSameDriveLetter(path[0])) {
        throw DirectoryException();
    }
    const char* rest = hasDrive ? path + 2 : path;
    if (hasDrive && rest[0] == '\0') {
        s = std::make_unique<DirStack>(); // a bare drive is its root
    } else if (rest[0] == '\\') {
        s = std::make_unique<DirStackSjis>(rest + 1, '\\');
    } else {
        // Relative to the current directory, name by name, so that a delimiter never becomes
        // the trail byte of the current directory's last character.
        s = std::make_unique<DirStack>();
        if (dirstack != nullptr) {
            *s = *dirstack;
        }
        DirStackSjis relative(rest, '\\');
        s->concat(&relative);
    }
    s->normalize();
    return s;
}

int TavikoDirectory::getRestPath(const char* path, std::string& restpath) const {
    const std::unique_ptr<DirStack> s = restStack(path);
    std::vector<std::string> names = s->getNames();
    if (!names.empty()) {
        names.pop_back();
    }
    for (const std::string& name : names) {
        if (CesSjis::endsInLoneLeadByte(name)) {
            throw DirectoryException();
        }
    }
    restpath = s->toFullPath('\\');
    return 0;
}

bool TavikoDirectory::isValidNewPath(const char* path) const {
    try {
        return !anyNameEndsInLoneLeadByte(*restStack(path));
    } catch (const DirectoryException&) {
        return false;
    }
}

void TavikoDirectory::getReplacePath(std::string& buf) const {
    buf = "b:";
}
