/*
 * Declares the directory type for paths with a drive letter. TavikoDirectory builds on it,
 * replacing chdir, getRestPath and getReplacePath.
 */
#pragma once

#include "directory/directory.h"

// A DOS path: drive letter, '\' delimiters, Shift-JIS names.
class DosDirectory : public Directory {
public:
    DosDirectory();
    explicit DosDirectory(const char* path);

    int chdir(const char* path) override;
    int getdir(std::string& buf) const override;
    void setdir(const char* path) override;
    char getPathDelimiter() const override { return '\\'; }
    int getRestPath(const char* path, std::string& restpath) const override;
    void getReplacePath(std::string& buf) const override;
    bool isAbsoluteDirectory(const char* path) const override;
    void caseConvertion(std::string& path) const override;
    void splitDirFile(const char* src, std::string& dir, std::string& file) const override;
    std::unique_ptr<Directory> createDirectory(std::unique_ptr<DirStack> s) const override;

    // TavikoDirectory's path resolution throws DirectoryException when this is false for the
    // letter before ':'.
    bool isSameDriveLetter(char c) const;

protected:
    // "X:\..." (any X).
    static bool hasDriveRoot(const char* path);

    // The initial value; TavikoDirectory's constructor bodies run later and set 'b'.
    char driveLetter = 'c';
};
