#pragma once

#include "directory/codingbase.h"
#include "directory/dirstack.h"

#include <memory>
#include <string>

// A directory in one world's path syntax (device, DOS or host). Not set up while it holds no
// path.
class Directory {
public:
    explicit Directory(int codingSystem) : codingSystem(codingSystem) {}
    virtual ~Directory() = default;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    virtual int chdir(const char* path) = 0;
    virtual int getdir(std::string& buf) const = 0;
    virtual void setdir(const char* path) = 0;
    virtual char getPathDelimiter() const = 0;
    // path relative to this directory, a delimiter before each name; throws DirectoryException
    // for an absolute path that does not lie below it.
    virtual int getRestPath(const char* path, std::string& restpath) const = 0;
    // The text that a rest path from another world is appended to.
    virtual void getReplacePath(std::string& buf) const = 0;
    virtual bool isAbsoluteDirectory(const char* path) const = 0;
    virtual void caseConvertion(std::string& path) const = 0;
    virtual bool isSetupDirectory() const;
    virtual bool isExistentDirectory() const;
    // dir = the text before the last delimiter, file = the text after it; both = src when
    // there is no delimiter.
    virtual void splitDirFile(const char* src, std::string& dir, std::string& file) const;
    virtual std::unique_ptr<Directory> createDirectory(std::unique_ptr<DirStack> s) const = 0;
    // Whether a path made of getReplacePath and a rest path really lies in this directory on
    // the host (symbolic links included); true where there is no host file system behind.
    virtual bool containsPath(const std::string& path) const;
    // Replaces each name of path (a path made as for containsPath, its names folded) that does
    // not exist by the existing entry the device knows by that name, where there is one.
    virtual void findExistingNames(std::string& path) const;

    int getCodingSystem() const { return codingSystem; }
    // Shift-JIS for coding system 2, byte-wise for 0, 1 and 3, null otherwise.
    std::unique_ptr<CodingBase> createCoding(const char* text) const;

protected:
    std::unique_ptr<DirStack> dirstack;
    int codingSystem;
};
