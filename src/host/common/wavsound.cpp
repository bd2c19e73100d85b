/*
 * Writes blocks of samples to a WAV file whose sizes are not known until the end. A provisional
 * header for zero samples goes in when the file is made, each block then lands at a position
 * worked out from the bytes stored so far, and finishing rewrites the header in place. The
 * descriptor, byte count, end flag and first error are atomics, since finishing may interrupt a
 * write. After a failed write the later blocks are refused, so the data has no gap.
 */
#include "host/common/wavsound.h"

#include "log/log.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The data chunk may not pass what the RIFF size field can count.
constexpr uint32_t maxDataBytes = 0xFFFFFFFFu - WavSound::headerBytes;

void put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Low half first: 44100 (0xAC44) becomes 44 AC 00 00 whatever the host's byte order.
void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

std::array<unsigned char, WavSound::headerBytes> header(uint32_t dataBytes) {
    std::array<unsigned char, WavSound::headerBytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    // The size leaves out the first 8 bytes: 44100 data bytes give 44136 here and a file of 44144.
    // The limit on dataBytes keeps this sum from overflowing.
    put32(h.data() + 4, 36 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(h.data() + 16, 16);
    put16(h.data() + 20, 1); // PCM
    put16(h.data() + 22, 1); // mono
    put32(h.data() + 24, SDSound::sampleRate);
    put32(h.data() + 28, SDSound::sampleRate * 2);
    put16(h.data() + 32, 2);
    put16(h.data() + 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    put32(h.data() + 40, dataBytes);
    return h;
}

// write() until done or an error; no allocation, no locks.
bool writeAll(int fd, const unsigned char* p, std::size_t n, off_t at) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, at);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 counts as failure; otherwise the loop could spin without progress.
        if (w <= 0) {
            return false;
        }
        p += w;
        at += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace

WavSound::WavSound(std::string path) : path(std::move(path)) {}

WavSound::~WavSound() {
    finish();
}

int WavSound::openDevice() {
    return finished.load() ? -1 : createFile();
}

int WavSound::createFile() {
    if (failed) {
        return -1;
    }
    const int f = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const auto h = header(0);
    if (f < 0 || !writeAll(f, h.data(), h.size(), 0)) {
        failed = true;
        writeError.store(errno != 0 ? errno : EIO);
        Log::getInstance()->output(Log::LogLevel::Warning,
                                   "\nWarning. Cannot write the sound file %s: %s\n", path.c_str(),
                                   std::strerror(errno));
        if (f >= 0) {
            ::close(f);
        }
        return -1;
    }
    fd.store(f);
    return 0;
}

int WavSound::writeBlock(const unsigned char* block, int length) {
    const int f = fd.load();
    const uint32_t at = dataBytes.load();
    // Subtracting from the limit avoids the overflow that at + length could have.
    if (f < 0 || length <= 0 || static_cast<uint32_t>(length) > maxDataBytes - at ||
        writeError.load() != 0) {
        return -1;
    }
    if (!writeAll(f, block, static_cast<std::size_t>(length), headerBytes + off_t{at})) {
        writeError.store(errno != 0 ? errno : EIO);
        return -1;
    }
    // Counted after the whole block is stored, so the final header never covers half a block.
    dataBytes.store(at + static_cast<uint32_t>(length));
    return 0;
}

void WavSound::finish() {
    // The exchange lets one caller through; the destructor's later call then does nothing.
    if (finished.exchange(true)) {
        return;
    }
    if (!isOpened() && createFile() != 0) {
        return; // no block came, and the file could not be made
    }
    const int f = fd.exchange(-1);
    if (f < 0) {
        return;
    }
    const auto h = header(dataBytes.load());
    // An earlier write error is kept, as it explains the missing sound.
    if (!writeAll(f, h.data(), h.size(), 0) && writeError.load() == 0) {
        writeError.store(errno != 0 ? errno : EIO);
    }
    ::close(f);
}
