/*
 * Finds the host entries that match a wildcard pattern and reports them one at a time through dta.
 * findFirst expands the folder part, collects the matching names of each folder in matches and
 * reports the first; findNext goes on from count, so it needs a findFirst before it. The root, the
 * links and the attribute are tested only when an entry's turn comes, when its size and time are
 * read too. Both return 0 with dta filled, or 2 when nothing is left.
 */
#include "host/common/unixfindfile.h"

#include "directory/cessjis.h"
#include "directory/devicenames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fnmatch.h>
#include <glob.h>
#include <memory>
#include <sys/stat.h>

namespace {

// realpath allocates its result, which the unique_ptr frees. A missing path or a dangling link
// gives an empty string, which isInsideRoot takes as a refusal.
std::string resolve(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real != nullptr ? std::string(real.get()) : std::string();
}

// The slash test keeps siblings out: "/a/bc" starts with "/a/b" but is not below it.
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
    const std::size_t slash = path.rfind('/');
    const std::string dirPattern =
        slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string namePattern = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<std::string> dirs;
    // A folder without wildcards is taken as it stands, with no glob. Both "/x" and "x" leave an
    // empty folder part, which means "/".
    if (dirPattern.find_first_of("*?[") == std::string::npos) {
        dirs.push_back(dirPattern.empty() ? std::string("/") : dirPattern);
    } else {
        glob_t found{};
        // No escapes: a Shift-JIS trail byte 0x5C in a name is a plain byte.
        if (::glob(dirPattern.c_str(), GLOB_NOESCAPE | GLOB_ONLYDIR, nullptr, &found) == 0) {
            dirs.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
        }
        ::globfree(&found);
    }
    // FNM_PERIOD makes a leading dot match only a dot in the pattern, so "*" does not list hidden
    // entries.
    constexpr int flags = FNM_PERIOD | FNM_NOESCAPE;
    for (const std::string& dir : dirs) {
        std::vector<std::string> names;
        const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
        // A folder that cannot be opened is passed over, and the search goes on with the others.
        if (d == nullptr) {
            continue;
        }
        while (const dirent* e = ::readdir(d.get())) {
            names.emplace_back(e->d_name);
        }
        const DeviceNames device(names);
        // readdir promises no order; sorting makes the results of a folder come in the same order
        // each time.
        std::sort(names.begin(), names.end());
        // Without this an entry of "/" would become "//name".
        const std::string prefix = dir == "/" ? std::string() : dir;
        for (const std::string& name : names) {
            const std::string& deviceName = device.deviceName(name);
            // Only copies of the names are folded: the pattern must arrive folded already, and the
            // match keeps the host's spelling, which stat needs.
            std::string hostFolded = name;
            std::string deviceFolded = deviceName;
            CesSjis::foldCase(hostFolded);
            CesSjis::foldCase(deviceFolded);
            // A hidden entry is found by its own name only.
            if (::fnmatch(namePattern.c_str(), hostFolded.c_str(), flags) == 0 ||
                (name[0] != '.' &&
                 ::fnmatch(namePattern.c_str(), deviceFolded.c_str(), flags) == 0)) {
                matches.push_back(Match{prefix + "/" + name, deviceName});
            }
        }
    }
    if (matches.empty()) {
        return 2;
    }
    // Matches may exist and yet all be refused, which also ends in 2.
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
    // Walks the names below root. With root "/r", the match "/r/../x" gives ".." with more to
    // follow and is refused; a last name of ".." passes here and is left to the link check.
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
    // root is resolved too, since it may itself be reached through a link.
    const std::string realRoot = resolve(root);
    return !real.empty() && !realRoot.empty() && real != realRoot && isBelowOrAt(real, realRoot);
}

const UnixFindFile::Match* UnixFindFile::pickupNextElement(unsigned& mode, long long& size,
                                                           long& mtime) {
    while (count < matches.size()) {
        // count moves on before the tests, so a refused match is not tried again. The pointer
        // returned stays good until findFirst clears matches.
        const Match& match = matches[count++];
        struct stat st {};
        if (!isInsideRoot(match.path) || ::stat(match.path.c_str(), &st) != 0 ||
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
    const Match* match = pickupNextElement(mode, size, mtime);
    if (match == nullptr) {
        return 1;
    }
    dta.fileSize = static_cast<uint32_t>(size);
    dta.attrib = to_taviko_attrib(mode);
    set_file_time(mtime);
    const std::string& name = match->deviceName;
    // Cleared first, so nothing of a longer earlier name remains; the copy stops one byte short to
    // keep the ending zero.
    std::memset(dta.name, 0, sizeof dta.name);
    std::memcpy(dta.name, name.data(), std::min(name.size(), sizeof dta.name - 1));
    return 0;
}

bool UnixFindFile::is_mokuteki_attrib(unsigned mode) const {
    // 0x10 is the directory bit. With it set, directories are found along with files; without it,
    // only directories are left out.
    return (attrib & 0x10) != 0 || !S_ISDIR(mode);
}

unsigned char UnixFindFile::to_taviko_attrib(unsigned mode) {
    return S_ISDIR(mode) ? 0x10 : 0;
}

void UnixFindFile::set_file_time(long mtime) {
    const std::time_t t = mtime;
    std::tm local{};
    ::localtime_r(&t, &local);
    // tm counts years from 1900 and months from 0: 124 and 0 mean January 2024.
    setDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    setTime(local.tm_hour, local.tm_min, local.tm_sec);
}
