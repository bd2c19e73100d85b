/*
 * Lets sound tests look at what reaches the host device. The capturing device turns the bytes of
 * each block back into samples and stores them in order, and the fixture attaches it to a machine
 * with sound switched on.
 */
#pragma once

#include "main/taviko.h"
#include "sound/sdsound.h"
#include "support/machinefixture.h"

#include <cstdint>
#include <vector>

// A host sound device that keeps every block it is given.
class CaptureSound : public SDSound {
public:
    std::vector<std::vector<int16_t>> blocks;
    std::vector<int> lengths;
    int opens = 0;
    // While set, opening fails. A test can clear it later to let the next attempt succeed.
    bool refuse = false;

    // Joins the blocks from index from up to, but not including, to. A range past the last block
    // gives fewer samples or none, without a fault.
    std::vector<int16_t> samples(std::size_t from = 0, std::size_t to = SIZE_MAX) const {
        std::vector<int16_t> all;
        for (std::size_t i = from; i < blocks.size() && i < to; ++i) {
            all.insert(all.end(), blocks[i].begin(), blocks[i].end());
        }
        return all;
    }
    static bool silent(const std::vector<int16_t>& b) {
        for (int16_t s : b) {
            if (s != 0) {
                return false;
            }
        }
        return true;
    }

protected:
    int openDevice() override {
        // Counts attempts, so refused ones are included.
        ++opens;
        return refuse ? -1 : 0;
    }
    int writeBlock(const unsigned char* block, int length) override {
        lengths.push_back(length);
        std::vector<int16_t>& b = blocks.emplace_back();
        for (int i = 0; i + 1 < length; i += 2) {
            // The low byte comes first. Going through the unsigned type keeps the sign bit: 0xFF,
            // 0xFF becomes -1.
            b.push_back(static_cast<int16_t>(static_cast<uint16_t>(block[i] | block[i + 1] << 8)));
        }
        return 0;
    }
};

// A machine with sound on and a capturing device attached.
class SoundFixture : public MachineFixture {
public:
    void SetUp() override {
        MachineFixture::SetUp();
        taviko->getDeviceState().getOption().set_enable_sound(true);
        taviko->setSDSound(&device);
    }
    // The machine holds a pointer to device, a member of this derived class that is destroyed
    // before the base's members, so the machine has to go first.
    void TearDown() override { taviko.reset(); }

    CaptureSound device;
};

// Decodes a block of little-endian 16-bit samples.
inline std::vector<int16_t> decode(const unsigned char* block, int samples) {
    // The count is in samples, so twice as many bytes are read.
    std::vector<int16_t> out;
    for (int i = 0; i < samples; ++i) {
        out.push_back(
            static_cast<int16_t>(static_cast<uint16_t>(block[2 * i] | block[2 * i + 1] << 8)));
    }
    return out;
}
