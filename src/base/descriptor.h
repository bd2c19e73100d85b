#pragma once

#include <unistd.h>

// A POSIX file descriptor, closed when it goes out of scope. Header only, so that the
// assembler's library can use it without linking the core.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }
    // Gives the descriptor up without closing it.
    int release() {
        const int owned = fd;
        fd = -1;
        return owned;
    }

private:
    int fd;
};
