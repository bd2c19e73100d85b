#include "directory/tavikodirectory.h"

#include "directory/directoryconverter.h"
#include "directory/dirstacksjis.h"
#include "main/throwable.h"

#include <cassert>
#include <sys/stat.h>

TavikoDirectory::TavikoDirectory(Directory* local) : localDirectory(local) {
    driveLetter = 'b';
    codingSystem = 2;
}

TavikoDirectory::TavikoDirectory(Directory* local, const char* path)
    : DosDirectory(path), localDirectory(local) {
    driveLetter = 'b';
    codingSystem = 2;
}

int TavikoDirectory::chdir(const char* path) {
    try {
        const DirectoryConverter converter(this, localDirectory);
        std::string hostPath;
        converter.convert(path, hostPath);
        struct stat st {};
        if (::stat(hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return 1;
        }
    } catch (const DirectoryConverterException&) {
        return 1;
    }
    DosDirectory::chdir(path);
    return 0;
}

int TavikoDirectory::getRestPath(const char* path, std::string& restpath) const {
    assert(path && "directory/tavikodirectory");
    std::unique_ptr<DirStack> s;
    if (path[0] == '\\') {
        s = std::make_unique<DirStackSjis>(path + 1, '\\');
    } else if (hasDriveRoot(path)) {
        s = std::make_unique<DirStackSjis>(path + 3, '\\');
    } else if (path[0] != '\0' && path[1] == ':' && path[2] == '\0') {
        restpath.clear();
        return 0;
    } else {
        std::string full;
        getdir(full);
        full.push_back('\\');
        full += path;
        s = std::make_unique<DirStackSjis>(full.c_str() + 3, '\\');
    }
    s->normalize();
    restpath = s->toFullPath('\\');
    return 0;
}

void TavikoDirectory::getReplacePath(std::string& buf) const {
    buf = "b:";
}
