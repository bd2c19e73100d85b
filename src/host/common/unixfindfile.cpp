#include "host/common/unixfindfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <glob.h>
#include <memory>
#include <sys/stat.h>

namespace {

std::string resolve(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real != nullptr ? std::string(real.get()) : std::string();
}

bool isBelowOrAt(const std::string& path, const std::string& root) {
    return path == root || (path.compare(0, root.size(), root) == 0 && path.size() > root.size() &&
                            path[root.size()] == '/');
}

} // namespace

UnixFindFile::UnixFindFile(const char* path, unsigned char attrib, std::string root)
    : SDFindFile(path, attrib), root(std::move(root)) {}

int UnixFindFile::findFirst() {
    count = 0;
    matches.clear();
    glob_t found{};
    // No escapes: a Shift-JIS trail byte 0x5C in a name is a plain byte.
    const int rc = ::glob(path.c_str(), GLOB_NOESCAPE, nullptr, &found);
    if (rc == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) {
            matches.emplace_back(found.gl_pathv[i]);
        }
    }
    ::globfree(&found);
    if (matches.empty()) {
        return 2;
    }
    return processNextElement() != 0 ? 2 : 0;
}

int UnixFindFile::findNext() {
    return processNextElement() != 0 ? 2 : 0;
}

bool UnixFindFile::isInsideRoot(const std::string& match) const {
    if (root.empty() || !isBelowOrAt(match, root)) {
        return false;
    }
    // "." or ".." before the last name (".*" matches them) would lead anywhere.
    std::size_t at = root.size();
    while (at < match.size()) {
        const std::size_t next = std::min(match.find('/', at + 1), match.size());
        const std::string name = match.substr(at + 1, next - at - 1);
        if (next < match.size() && (name == "." || name == "..")) {
            return false;
        }
        at = next;
    }
    // Links are followed only where they stay inside the root; the root itself has no entry
    // in itself (a DOS root lists no "." or "..").
    const std::string real = resolve(match);
    const std::string realRoot = resolve(root);
    return !real.empty() && !realRoot.empty() && real != realRoot && isBelowOrAt(real, realRoot);
}

const std::string* UnixFindFile::pickupNextElement(unsigned& mode, long long& size, long& mtime) {
    while (count < matches.size()) {
        const std::string& match = matches[count++];
        struct stat st {};
        if (!isInsideRoot(match) || ::stat(match.c_str(), &st) != 0 ||
            !is_mokuteki_attrib(st.st_mode)) {
            continue;
        }
        mode = st.st_mode;
        size = st.st_size;
        mtime = st.st_mtime;
        return &match;
    }
    return nullptr;
}

int UnixFindFile::processNextElement() {
    unsigned mode = 0;
    long long size = 0;
    long mtime = 0;
    const std::string* match = pickupNextElement(mode, size, mtime);
    if (match == nullptr) {
        return 1;
    }
    dta.fileSize = static_cast<uint32_t>(size);
    dta.attrib = to_taviko_attrib(mode);
    set_file_time(mtime);
    const std::size_t slash = match->rfind('/');
    const std::string name = slash == std::string::npos ? *match : match->substr(slash + 1);
    std::memset(dta.name, 0, sizeof dta.name);
    std::memcpy(dta.name, name.data(), std::min(name.size(), sizeof dta.name - 1));
    return 0;
}

bool UnixFindFile::is_mokuteki_attrib(unsigned mode) const {
    return (attrib & 0x10) != 0 || !S_ISDIR(mode);
}

unsigned char UnixFindFile::to_taviko_attrib(unsigned mode) {
    return S_ISDIR(mode) ? 0x10 : 0;
}

void UnixFindFile::set_file_time(long mtime) {
    const std::time_t t = mtime;
    std::tm local{};
    ::localtime_r(&t, &local);
    setDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    setTime(local.tm_hour, local.tm_min, local.tm_sec);
}
