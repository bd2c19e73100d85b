#include "host/common/unixframe.h"

#include <thread>

UnixFrame::UnixFrame(const Option& option)
    : Frame(option), start(std::chrono::steady_clock::now()) {}

unsigned long UnixFrame::getMilliSec() {
    const auto since = std::chrono::steady_clock::now() - start;
    return static_cast<unsigned long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void UnixFrame::waitMilliSec(unsigned long ms) {
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}
