#pragma once

#include "directory/dosdirectory.h"

class Log;

// The device's drive b: and its current directory, lying over a host directory (the virtual
// root). Always set up: its root counts as a directory.
class TavikoDirectory : public DosDirectory {
public:
    // The longest current directory, without the drive: what getcdir's 64 bytes hold.
    static constexpr std::size_t maxCurrentPathLength = 63;

    // log: the machine's, for the conversions' traces; null for the process log.
    explicit TavikoDirectory(Directory* local, Log* log = nullptr);
    TavikoDirectory(Directory* local, const char* path, Log* log = nullptr);

    // 0 on success; 1, with the current directory kept, when path does not convert to an
    // existing host directory, names a directory that could not be made on the device or is
    // longer than maxCurrentPathLength.
    int chdir(const char* path) override;
    bool isSetupDirectory() const override { return true; }
    // The device path from the root of b:; ".." stops at the root and a relative path starts
    // at the current directory. Throws DirectoryException for another drive letter (the device
    // has one drive) and for a name ending in a lone lead byte before the last name.
    int getRestPath(const char* path, std::string& restpath) const override;
    void getReplacePath(std::string& buf) const override;

    // Whether path may name a new file or directory: it converts, and none of its names ends
    // in a lone Shift-JIS lead byte.
    bool isValidNewPath(const char* path) const;

    Directory* getLocalDirectory() const { return localDirectory; }

private:
    // The names of path from the root, normalized; throws DirectoryException as getRestPath.
    std::unique_ptr<DirStack> restStack(const char* path) const;

    Directory* localDirectory; // not owned
    Log* log;                  // not owned; null for the process log
};
