#pragma once

#include <cstddef>
#include <string>

// A small input file (a replay, an expected screen, a suite case's files) read whole, but never
// more than a limit: the file is untrusted and may be huge or endless (a FIFO, /dev/zero).
struct BoundedRead {
    bool opened = false;   // false: missing, unreadable or a folder
    bool tooLarge = false; // more than the limit; bytes then holds the first limit + 1
    std::string bytes;

    static BoundedRead file(const std::string& path, std::size_t limit);
};
