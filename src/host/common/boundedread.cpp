#include "host/common/boundedread.h"

#include <fstream>

BoundedRead BoundedRead::file(const std::string& path, std::size_t limit) {
    BoundedRead result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return result;
    }
    result.opened = true;
    // In pieces, so that a small file costs a small buffer whatever the limit.
    char piece[16384];
    while (result.bytes.size() <= limit && in.read(piece, sizeof piece).gcount() > 0) {
        result.bytes.append(piece, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        // Opened but not readable: a folder, an I/O error.
        return BoundedRead{};
    }
    if (result.bytes.size() > limit) {
        result.tooLarge = true;
        result.bytes.resize(limit + 1);
    }
    return result;
}
