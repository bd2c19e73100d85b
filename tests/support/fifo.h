#pragma once

#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Whether opening the FIFO at path comes back by itself: f runs on another thread, and when it
// has not returned within seconds, the FIFO is opened from this side so that it can, and the
// answer is false (a test fails instead of hanging).
template <class F> bool returnsWithoutAPeer(const std::string& path, F f, int seconds = 10) {
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready) {
        done.get();
        return true;
    }
    // Either end of a FIFO; closed at once, so that a read after the open sees its end.
    const int peer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (peer >= 0) {
        ::close(peer);
    }
    done.wait();
    return false;
}
