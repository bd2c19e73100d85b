/*
 * Maps 16-bit handles to host descriptors and rebuilds that map from a saved state. open adds an
 * entry under a free number, getFD looks it up, and delFD or closeAll removes it. For a state,
 * describe turns the table into plain records and reopen makes one entry from each. A record that
 * fails its checks still gets an entry, with descriptor -1, which keeps its number taken and
 * counts towards the limit like an open file.
 */
#include "ravuz/fdmgr.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

std::size_t FDMgr::getLimit() const {
    if (fixedLimit != 0) {
        return std::min(fixedLimit, maxHandles);
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 1024;
    }
    // A quarter, and never fewer than 32, stays with the rest of the process.
    const auto soft = static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t reserve = std::max<std::size_t>(32, soft / 4);
    // The comparison comes first because the subtraction is unsigned and would wrap: a soft limit
    // of 1024 gives 1024 - 256 = 768, 40 gives 8, and 20 gives 0, so every open is refused.
    return std::min(soft > reserve ? soft - reserve : 0, maxHandles);
}

int FDMgr::open(const std::string& host, int flags) {
    if (files.size() >= getLimit()) {
        errno = EMFILE;
        return -1;
    }
    Descriptor fd(::open(host.c_str(), flags | O_CLOEXEC, 0644));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        // The caller reads errno: the close must not change it.
        const int err = errno;
        if (fd.get() >= 0) {
            ::close(fd.release());
        }
        errno = err;
        return -1;
    }
    // getLimit() never exceeds maxHandles, so a number is free here and one full turn of the
    // counter finds it: from 65535 the next try is 0.
    for (std::size_t tries = 0; tries < maxHandles; ++tries) {
        const unsigned short handle = fdno++;
        // Checked before try_emplace, whose arguments are evaluated even when the key exists: fd
        // would be released and the descriptor lost.
        if (files.find(handle) == files.end()) {
            files.try_emplace(handle, fd.release(), st.st_dev, st.st_ino, host, flags);
            return handle;
        }
    }
    errno = EMFILE;
    return -1;
}

// An unknown handle and an entry that reopen could not restore both give -1.
int FDMgr::getFD(unsigned short handle) const {
    const auto it = files.find(handle);
    return it != files.end() ? it->second.fd.get() : -1;
}

bool FDMgr::delFD(unsigned short handle) {
    const auto it = files.find(handle);
    if (it == files.end()) {
        return false;
    }
    // Released first so that close runs here and its result can be returned. An entry holding -1
    // is removed too, but close(-1) fails and the result is false.
    const int fd = it->second.fd.release();
    files.erase(it);
    return ::close(fd) == 0;
}

bool FDMgr::isOpen(dev_t device, ino_t inode) const {
    return std::any_of(files.begin(), files.end(), [&](const auto& entry) {
        // Entries without a descriptor carry device 0 and inode 0, which identify no file.
        return entry.second.fd.get() >= 0 && entry.second.device == device &&
               entry.second.inode == inode;
    });
}

namespace {

int64_t modificationTime(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

std::vector<FDMgr::OpenFile> FDMgr::describe() const {
    std::vector<OpenFile> out;
    for (const auto& [handle, entry] : files) {
        OpenFile f;
        f.handle = handle;
        f.host = entry.host;
        f.flags = entry.flags;
        struct stat st {};
        if (entry.fd.get() >= 0 && ::fstat(entry.fd.get(), &st) == 0) {
            // A descriptor that cannot seek gives -1 here as well, so reopen refuses it like one
            // whose fstat failed.
            f.position = ::lseek(entry.fd.get(), 0, SEEK_CUR);
            f.size = st.st_size;
            f.mtime = modificationTime(st);
        } else {
            f.position = -1; // fails after a load as it fails now
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::string FDMgr::reopen(const OpenFile& file) {
    // The old entry goes first: it must not count towards the limit below, and try_emplace would
    // keep it instead of the new one.
    files.erase(file.handle);
    // Opening again must not change the host: what would create or empty the file goes.
    const int flags = file.flags & ~(O_CREAT | O_TRUNC | O_EXCL);
    // Non-blocking, so that a FIFO put at the path cannot hold the load; then as it was.
    const bool room = files.size() < getLimit();
    Descriptor fd(file.position < 0 || !room
                      ? -1
                      : ::open(file.host.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
    // Taken before later calls can change errno; it is only consulted once the branches where no
    // open was tried are ruled out.
    const int openError = errno;
    struct stat st {};
    std::string problem;
    if (file.position < 0) {
        problem = "could not be used when the state was saved";
    } else if (!room) {
        // As open() does: the rest of the process keeps its share of the descriptors.
        problem = "cannot be opened: the machine holds as many files as it may";
    } else if (fd.get() < 0 && openError == ENXIO) {
        problem = "is no longer a file"; // a FIFO to write that nothing reads
    } else if (fd.get() < 0) {
        problem = openError == ENOENT || openError == ENOTDIR
                      ? std::string("is missing")
                      : std::string("cannot be opened (") + std::strerror(openError) + ")";
    } else if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = "is no longer a file";
    } else if (const int status = ::fcntl(fd.get(), F_GETFL);
               status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        problem = "cannot be opened again";
    } else if (st.st_size != file.size || modificationTime(st) != file.mtime) {
        problem = "has changed since the state was saved";
    } else if (::lseek(fd.get(), file.position, SEEK_SET) != file.position) {
        problem = "cannot be positioned";
    }
    if (!problem.empty()) {
        files.try_emplace(file.handle, -1, 0, 0, file.host, file.flags);
        return problem;
    }
    // The flags are stored as first given, not as reduced above, so a later describe reports them
    // unchanged.
    files.try_emplace(file.handle, fd.release(), st.st_dev, st.st_ino, file.host, file.flags);
    return {};
}

// The counter stays where it was, so numbering continues after the last handle given out.
void FDMgr::closeAll() {
    files.clear();
}
