#pragma once

#include "directory/unixdirectory.h"
#include "host/common/unixfindfile.h"
#include "main/taviko.h"

#include <memory>
#include <string>

// The host's directory search for a machine's file services, below the virtual root; root
// stays with the caller and must outlive the machine.
inline Taviko::FindFiles hostFindFiles(UnixDirectory& root) {
    return [&root](const char* pattern, unsigned char attrib) -> std::unique_ptr<SDFindFile> {
        std::string path;
        root.getReplacePath(path);
        return std::make_unique<UnixFindFile>(pattern, attrib, path);
    };
}
