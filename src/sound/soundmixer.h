#pragma once

#include "sound/sdsound.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

class Serializer;

// Players that sound at the same time are heard together: each player's blocks queue in its
// own stream, and every slice the next block of every stream is added up into the one block
// the host device gets.
class SoundMixer {
public:
    using StreamId = unsigned long;
    using Block = std::array<int16_t, SDSound::blockSamples>;
    // A stream holds at most this many blocks (one second); more are dropped, so a run loop
    // that is not draining the mixer cannot make it grow.
    static constexpr std::size_t maxQueuedBlocks = 64;

    StreamId openStream();
    // No more blocks will come; the stream goes once its queued blocks have played.
    void closeStream(StreamId id);
    // Queues one block of blockBytes little-endian samples; false when it was dropped.
    bool write(StreamId id, const unsigned char* block);

    // Once per slice: mixes the next block of every stream, saturating, and hands exactly one
    // block to the attached device (silence when nothing plays).
    void endSlice();

    void setSDSound(SDSound* device) { sdSound = device; }
    SDSound* getSDSound() const { return sdSound; }
    std::size_t streamCount() const { return streams.size(); }
    std::size_t queuedBlocks(StreamId id) const;

    // Saves or loads every stream with its queued blocks, and the next stream's number.
    void serialize(Serializer& s);

private:
    struct Stream {
        std::deque<Block> blocks;
        bool closed = false;
    };

    std::map<StreamId, Stream> streams;
    StreamId nextId = 1;
    SDSound* sdSound = nullptr; // the host's device, not owned
};
