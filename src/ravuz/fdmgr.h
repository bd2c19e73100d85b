#pragma once

#include "base/descriptor.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// The machine's file handle table: 16-bit handles given out in opening order, never reused
// while their file is open, each owning one host descriptor. Transfers go straight to the
// descriptor: no buffer stands between what a program was told and what the file holds.
class FDMgr {
public:
    // The most handles the table can name.
    static constexpr std::size_t maxHandles = 0x10000;

    FDMgr() = default;
    ~FDMgr() = default;
    FDMgr(const FDMgr&) = delete;
    FDMgr& operator=(const FDMgr&) = delete;

    // Opens host with flags (O_CLOEXEC added) and gives it the next free handle from the
    // counter on (the counter wraps after 65535 and skips handles still open). -1 with errno
    // set when the host refuses, and EMFILE when the machine holds getLimit() descriptors.
    int open(const std::string& host, int flags);
    // The descriptor of handle, or -1.
    int getFD(unsigned short handle) const;
    // Closes and removes handle: false when it named no file or the host reported an error.
    bool delFD(unsigned short handle);
    // Whether one of the open handles names the host file with this device and inode.
    bool isOpen(dev_t device, ino_t inode) const;
    // Closes every file: program end, reload, load and the machine's shutdown.
    void closeAll();

    std::size_t openCount() const { return files.size(); }
    // For tests of the wrap: where the counter stands.
    void setCounter(unsigned short value) { fdno = value; }

    // How many descriptors the machine may hold: set by setLimit, else a share of the
    // process's descriptor limit that leaves the front end a reserve (its dialogs, fonts and
    // sockets must still open when a program holds all it can).
    std::size_t getLimit() const;
    // 0 goes back to the share of the process limit.
    void setLimit(std::size_t limit) { fixedLimit = limit; }

    // An open file as a state keeps it: where it is, how it was opened, where the next
    // transfer goes, and what the host said of it then.
    struct OpenFile {
        unsigned short handle = 0;
        std::string host;
        int flags = 0;
        int64_t position = 0;
        int64_t size = 0;
        int64_t mtime = 0; // nanoseconds
    };
    std::vector<OpenFile> describe() const;
    unsigned short getCounter() const { return fdno; }
    // Opens file.host again as file.handle at file.position, writing nothing (no creation, no
    // truncation). When it is missing or its size or modification time differ from file's, the
    // handle is kept but fails at its next use; the reason is returned, else empty.
    std::string reopen(const OpenFile& file);

private:
    struct Entry {
        Entry(int fd, dev_t device, ino_t inode, std::string host, int flags)
            : fd(fd), device(device), inode(inode), host(std::move(host)), flags(flags) {}
        Descriptor fd; // -1: a file a loaded state could not open again
        dev_t device;
        ino_t inode;
        std::string host;
        int flags;
    };
    std::map<unsigned short, Entry> files;
    unsigned short fdno = 0;
    std::size_t fixedLimit = 0;
};
