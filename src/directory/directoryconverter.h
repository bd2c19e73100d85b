#pragma once

#include <cstddef>
#include <string>

class Directory;
class Log;

// Turns a path of one directory's world into the same place in the other's: device to host
// under the virtual root, or host to device.
class DirectoryConverter {
public:
    // Longest result in bytes; the callers keep paths in 256-byte buffers, and a longer path
    // is refused rather than cut into a different one.
    static constexpr std::size_t maxPathLength = 255;

    // Throws DirectoryConverterException unless both are given and set up. Conversions are
    // traced to log (the machine's), or to the process log when it is null.
    DirectoryConverter(Directory* from, Directory* to, Log* log = nullptr);

    // Returns 0; throws DirectoryConverterException when src has no place in to.
    int convert(const char* src, std::string& dst) const;
    // Turns from's delimiters into to's, stepping over double-byte characters of from.
    void replacePathDelimiter(std::string& path) const;

private:
    Directory* from; // not owned
    Directory* to;   // not owned
    Log* log;        // not owned
};
