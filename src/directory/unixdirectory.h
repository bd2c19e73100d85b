#pragma once

#include "directory/directory.h"

// A host path: '/' delimiters, byte-wise names, lower-case file names for the device.
class UnixDirectory : public Directory {
public:
    UnixDirectory();
    explicit UnixDirectory(const char* path);

    int chdir(const char* path) override;
    int getdir(std::string& buf) const override;
    void setdir(const char* path) override;
    char getPathDelimiter() const override { return '/'; }
    int getRestPath(const char* path, std::string& restpath) const override;
    void getReplacePath(std::string& buf) const override;
    bool isAbsoluteDirectory(const char* path) const override;
    void caseConvertion(std::string& path) const override;
    std::unique_ptr<Directory> createDirectory(std::unique_ptr<DirStack> s) const override;
    bool containsPath(const std::string& path) const override;
    // Names with capitals that are the only entry of their folded spelling, and aliases of
    // names the device cannot say (DeviceNames), lead to their entries.
    void findExistingNames(std::string& path) const override;
};
