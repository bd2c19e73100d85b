#pragma once

#include <cstdio>
#include <map>
#include <memory>

// The machine's file handle table: 16-bit handles given out in opening order, never reused
// while their file is open, each owning its host stream.
class FDMgr {
public:
    struct FileCloser {
        void operator()(std::FILE* fp) const { std::fclose(fp); }
    };
    using File = std::unique_ptr<std::FILE, FileCloser>;

    FDMgr() = default;
    ~FDMgr();
    FDMgr(const FDMgr&) = delete;
    FDMgr& operator=(const FDMgr&) = delete;

    // The next free handle from the counter on (the counter wraps after 65535 and skips
    // handles still open), or -1 when all 65536 are taken; the file is closed then.
    int addFD(File fp);
    // The stream of handle, or null.
    std::FILE* getFP(unsigned short handle) const;
    // Closes and removes handle: false when it named no file or the host could not write
    // what was left to write.
    bool delFD(unsigned short handle);
    int getFD(std::FILE*) const { return 0; }

    // Whether the last transfer on handle was a read: a write after it needs a positioning
    // call first, as streams require.
    bool lastWasRead(unsigned short handle) const;
    void setLastWasRead(unsigned short handle, bool read);

    // Pushes every buffered byte to the host files (program end, load, reload).
    void flushAll();
    // Closes every file: the machine's shutdown, also after SIGINT/SIGTERM, from the thread that
    // shuts down, never inside a signal handler. Writes reach the host as they are made, so a
    // process that ends without it loses nothing either.
    void closeAll();

    bool isFull() const { return files.size() > 0xFFFF; }
    std::size_t openCount() const { return files.size(); }
    unsigned short getCounter() const { return fdno; }
    // For tests of the wrap: where the counter stands.
    void setCounter(unsigned short value) { fdno = value; }

private:
    struct Entry {
        File fp;
        bool lastRead = false;
    };
    std::map<unsigned short, Entry> files;
    unsigned short fdno = 0;
};
