#pragma once

// The host's sound device: 16-bit signed little-endian mono samples at 22050 Hz, in blocks of
// 345 samples (690 bytes), one for every 1/64 s.
class SDSound {
public:
    static constexpr int sampleRate = 22050;
    static constexpr int blockSamples = 345;
    static constexpr int blockBytes = blockSamples * 2;

    SDSound() = default;
    virtual ~SDSound() = default;
    SDSound(const SDSound&) = delete;
    SDSound& operator=(const SDSound&) = delete;

    // Opens the device when needed and writes the block: the device's result, or -1 when the
    // device cannot be opened.
    int output(const unsigned char* block, int length);
    // 0 when open (already or now), -1 when the device refuses.
    int open();
    bool isOpened() const { return opened != 0; }

protected:
    // 0 on success.
    virtual int openDevice() = 0;
    virtual int writeBlock(const unsigned char* block, int length) = 0;

private:
    int opened = 0;
};
