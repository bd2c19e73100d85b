#pragma once

#include "sound/sdsound.h"

#include <atomic>
#include <cstdint>
#include <string>

// Writes every block to a 22050 Hz mono 16-bit PCM WAV file. The file is made on the first
// block (or at finish); its header gets the final sizes at finish() or on destruction.
class WavSound : public SDSound {
public:
    static constexpr int headerBytes = 44;

    explicit WavSound(std::string path);
    ~WavSound() override;

    // Writes the final sizes into the header and closes the file; later blocks are dropped.
    // Once the file is open, only async-signal-safe calls: a SIGINT/SIGTERM handler may call it.
    void finish();
    uint32_t getDataBytes() const { return dataBytes.load(); }
    // Why the file misses sound it was given (the error of the write that failed), or 0.
    int getWriteError() const { return writeError.load(); }

protected:
    int openDevice() override;
    int writeBlock(const unsigned char* block, int length) override;

private:
    // The file with a header of no samples; 0 on success.
    int createFile();

    std::string path;
    std::atomic<int> fd{-1};
    std::atomic<uint32_t> dataBytes{0};
    std::atomic<bool> finished{false};
    // Set by the first write that failed; later blocks are dropped, not written after a gap.
    std::atomic<int> writeError{0};
    bool failed = false;
};
