#pragma once

#include "filer/extlist.h"

#include <map>
#include <memory>
#include <string>

// An association table: lower-case extension to the device path of its executable.
class FilerIniBase {
public:
    FilerIniBase() = default;
    virtual ~FilerIniBase() = default;
    FilerIniBase(const FilerIniBase&) = delete;
    FilerIniBase& operator=(const FilerIniBase&) = delete;

    virtual void load(const char* path) = 0;

    // ext with A-Z turned into a-z, every other byte kept.
    static std::string normalizeExt(const char* ext);
    // The first definition of an extension wins.
    void add(const char* ext, const char* executable);
    // The executable for ext (any case), or null.
    const char* getExecutableFileNameByExt(const char* ext) const;
    std::unique_ptr<ExtList> getExtList() const;

protected:
    std::map<std::string, std::string> table;
};
