#pragma once

#include "directory/dosdirectory.h"

// The device's drive b: and its current directory, lying over a host directory (the virtual
// root). Always set up: its root counts as a directory.
class TavikoDirectory : public DosDirectory {
public:
    explicit TavikoDirectory(Directory* local);
    TavikoDirectory(Directory* local, const char* path);

    // 0 on success; 1, with the current directory kept, when path does not convert to an
    // existing host directory.
    int chdir(const char* path) override;
    bool isSetupDirectory() const override { return true; }
    // The device path from the root of b:, whatever the drive letter of path; ".." stops at
    // the root and a relative path starts at the current directory.
    int getRestPath(const char* path, std::string& restpath) const override;
    void getReplacePath(std::string& buf) const override;

    Directory* getLocalDirectory() const { return localDirectory; }

private:
    Directory* localDirectory; // not owned
};
