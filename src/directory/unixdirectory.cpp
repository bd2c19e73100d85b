#include "directory/unixdirectory.h"

#include "base/throwable.h"
#include "directory/cessjis.h"
#include "directory/devicenames.h"

#include <cassert>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// realpath as a string; empty when the path cannot be resolved.
std::string resolve(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real != nullptr ? std::string(real.get()) : std::string();
}

bool isBelow(const std::string& path, const std::string& root) {
    if (root == "/") {
        return true;
    }
    return path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

} // namespace

UnixDirectory::UnixDirectory() : Directory(3) {}

UnixDirectory::UnixDirectory(const char* path) : Directory(3) {
    UnixDirectory::setdir(path);
}

void UnixDirectory::setdir(const char* path) {
    if (path[0] == '\0') {
        dirstack.reset();
        return;
    }
    dirstack = std::make_unique<DirStack>(path, '/');
    // Resolved so that a root such as "/home/.." counts as "/" (not set up) and host paths
    // compare with it name by name.
    dirstack->normalize();
}

int UnixDirectory::chdir(const char* path) {
    if (path[0] == '/') {
        dirstack = std::make_unique<DirStack>(path + 1, '/');
    } else {
        auto relative = std::make_unique<DirStack>(path, '/');
        if (dirstack != nullptr) {
            dirstack->concat(relative.get());
        } else {
            dirstack = std::move(relative);
        }
    }
    dirstack->normalize();
    return 0;
}

int UnixDirectory::getdir(std::string& buf) const {
    std::string full = dirstack != nullptr ? dirstack->toFullPath('/') : std::string();
    buf = full.empty() ? std::string(1, '/') : std::move(full);
    return 0;
}

int UnixDirectory::getRestPath(const char* path, std::string& restpath) const {
    assert(path && "directory/unixdirectory");
    std::unique_ptr<DirStack> s;
    if (path[0] == '/') {
        s = std::make_unique<DirStack>(path + 1, '/');
        s->normalize();
        if (isSetupDirectory()) {
            s = dirstack->rest(s.get());
        }
    } else {
        s = std::make_unique<DirStack>(path, '/');
        // "../x" from here lies outside this directory.
        if (s->climbsAboveRoot()) {
            throw DirectoryException();
        }
        s->normalize();
    }
    if (s == nullptr) {
        throw DirectoryException();
    }
    restpath = s->toFullPath('/');
    return 0;
}

void UnixDirectory::getReplacePath(std::string& buf) const {
    buf = dirstack != nullptr ? dirstack->toFullPath('/') : std::string();
}

bool UnixDirectory::isAbsoluteDirectory(const char* path) const {
    return path[0] == '/';
}

void UnixDirectory::caseConvertion(std::string& path) const {
    // The names come from the device: its double-byte characters keep their trail bytes.
    CesSjis::foldCase(path);
}

std::unique_ptr<Directory> UnixDirectory::createDirectory(std::unique_ptr<DirStack> s) const {
    auto d = std::make_unique<UnixDirectory>();
    d->dirstack = std::move(s);
    return d;
}

bool UnixDirectory::containsPath(const std::string& path) const {
    if (!isSetupDirectory()) {
        return false;
    }
    std::string root;
    getReplacePath(root);
    if (!isBelow(path, root)) {
        return false;
    }
    // The deepest part of path below the root that exists (a dangling link counts as
    // existing) must resolve to a place inside the resolved root: a link inside the root that
    // points out of it would otherwise lead the host out.
    std::string deepest;
    std::size_t end = root.size();
    while (end < path.size()) {
        std::size_t next = path.find('/', end + 1);
        if (next == std::string::npos) {
            next = path.size();
        }
        const std::string prefix = path.substr(0, next);
        struct stat st {};
        if (::lstat(prefix.c_str(), &st) != 0) {
            break;
        }
        deepest = prefix;
        end = next;
    }
    if (deepest.empty()) {
        return true;
    }
    const std::string realRoot = resolve(root);
    const std::string realDeepest = resolve(deepest);
    return !realRoot.empty() && !realDeepest.empty() && isBelow(realDeepest, realRoot);
}

void UnixDirectory::findExistingNames(std::string& path) const {
    if (!isSetupDirectory()) {
        return;
    }
    std::string root;
    getReplacePath(root);
    if (!isBelow(path, root)) {
        return;
    }
    // Name by name from the root: the first name that has no entry of either kind ends it.
    std::size_t at = root.size();
    while (at < path.size()) {
        std::size_t next = path.find('/', at + 1);
        if (next == std::string::npos) {
            next = path.size();
        }
        struct stat st {};
        if (::lstat(path.substr(0, next).c_str(), &st) != 0) {
            const std::string name = path.substr(at + 1, next - at - 1);
            const std::string parent = at == 0 ? std::string("/") : path.substr(0, at);
            const std::string host = DeviceNames::ofDirectory(parent).hostName(name);
            if (host.empty()) {
                return;
            }
            path.replace(at + 1, name.size(), host);
            next = at + 1 + host.size();
        }
        at = next;
    }
}
