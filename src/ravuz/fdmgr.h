#pragma once

#include "base/descriptor.h"

#include <cstddef>
#include <map>
#include <string>
#include <sys/types.h>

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

private:
    struct Entry {
        Entry(int fd, dev_t device, ino_t inode) : fd(fd), device(device), inode(inode) {}
        Descriptor fd;
        dev_t device;
        ino_t inode;
    };
    std::map<unsigned short, Entry> files;
    unsigned short fdno = 0;
    std::size_t fixedLimit = 0;
};
