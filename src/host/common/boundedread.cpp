#include "host/common/boundedread.h"

#include "base/descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

BoundedRead BoundedRead::file(const std::string& path, std::size_t limit) {
    BoundedRead result;
    // Non-blocking to open, so that a FIFO with no writer reads as empty instead of waiting
    // for one; blocking again for the reads, so that a pipe with a writer is read whole.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const int status = fd.get() < 0 ? -1 : ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        return result;
    }
    result.opened = true;
    // In pieces, so that a small file costs a small buffer whatever the limit.
    char piece[16384];
    while (result.bytes.size() <= limit) {
        const ssize_t n = ::read(fd.get(), piece, sizeof piece);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // Opened but not readable: a folder, an I/O error.
            return BoundedRead{};
        }
        if (n == 0) {
            break;
        }
        result.bytes.append(piece, static_cast<std::size_t>(n));
    }
    if (result.bytes.size() > limit) {
        result.tooLarge = true;
        result.bytes.resize(limit + 1);
    }
    return result;
}
