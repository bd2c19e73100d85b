/*
 * Adds the blocks of several sound streams into one output block per slice. A player opens a
 * stream, writes blocks to it and closes it; endSlice takes one block from the front of each
 * non-empty queue, sums them and passes the clamped result to the attached device. A closed stream
 * stays in the map until its queue is empty, so its last blocks are still heard.
 */
#include "sound/soundmixer.h"

#include "base/serializer.h"

#include <algorithm>
#include <limits>

SoundMixer::StreamId SoundMixer::openStream() {
    // Numbers count up from 1, which is why loading refuses 0.
    const StreamId id = nextId++;
    streams.emplace(id, Stream{});
    return id;
}

void SoundMixer::closeStream(StreamId id) {
    const auto it = streams.find(id);
    if (it == streams.end()) {
        return;
    }
    if (it->second.blocks.empty()) {
        streams.erase(it);
    } else {
        it->second.closed = true;
    }
}

bool SoundMixer::write(StreamId id, const unsigned char* block) {
    const auto it = streams.find(id);
    if (it == streams.end() || it->second.closed || it->second.blocks.size() >= maxQueuedBlocks) {
        return false;
    }
    Block& samples = it->second.blocks.emplace_back();
    // The low byte comes first: bytes 0x00 0x80 give 0x8000, which is -32768 as a signed sample.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(
            static_cast<uint16_t>(block[2 * i] | (static_cast<unsigned>(block[2 * i + 1]) << 8)));
    }
    return true;
}

std::size_t SoundMixer::queuedBlocks(StreamId id) const {
    const auto it = streams.find(id);
    return it == streams.end() ? 0 : it->second.blocks.size();
}

void SoundMixer::endSlice() {
    // The sums are 32 bits wide and clamped only at the end, so 30000 + 10000 - 20000 comes out as
    // 20000.
    std::array<int32_t, SDSound::blockSamples> sum{};
    for (auto it = streams.begin(); it != streams.end();) {
        Stream& s = it->second;
        if (!s.blocks.empty()) {
            const Block& b = s.blocks.front();
            for (std::size_t i = 0; i < sum.size(); ++i) {
                sum[i] += b[i];
            }
            s.blocks.pop_front();
        }
        // Tested after the pop, so a closed stream goes in the same slice that takes its last
        // block.
        if (s.closed && s.blocks.empty()) {
            it = streams.erase(it);
        } else {
            ++it;
        }
    }
    // Without a device the queues have still been drained, so streams age and close the same way.
    if (!sdSound) {
        return;
    }
    std::array<unsigned char, SDSound::blockBytes> out{};
    for (std::size_t i = 0; i < sum.size(); ++i) {
        const int32_t v = std::clamp<int32_t>(sum[i], std::numeric_limits<int16_t>::min(),
                                              std::numeric_limits<int16_t>::max());
        const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
        out[2 * i] = static_cast<unsigned char>(u & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>(u >> 8);
    }
    sdSound->output(out.data(), static_cast<int>(out.size()));
}

void SoundMixer::serialize(Serializer& s) {
    uint64_t next = nextId;
    s.integer(next);
    auto count = static_cast<uint32_t>(streams.size());
    s.integer(count);
    if (s.isSaving()) {
        for (auto& [id, stream] : streams) {
            uint64_t number = id;
            s.integer(number);
            s.integer(stream.closed);
            auto blocks = static_cast<uint32_t>(stream.blocks.size());
            s.integer(blocks);
            for (Block& b : stream.blocks) {
                s.integers(b);
            }
        }
        return;
    }
    // A player per thread-list member: more streams than it can hold is no state.
    constexpr uint32_t maxStreams = 4096;
    if (count > maxStreams) {
        throw StateException("more sound streams than players");
    }
    // Read into a local map, so an exception leaves the current streams and nextId as they were.
    std::map<StreamId, Stream> loaded;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t number = 0;
        s.integer(number);
        Stream stream;
        s.integer(stream.closed);
        uint32_t blocks = 0;
        s.integer(blocks);
        // With next at 5 only numbers 1 to 4 pass; try_emplace also claims the number, so a
        // repeated one fails.
        if (number == 0 || number >= next || blocks > maxQueuedBlocks ||
            !loaded.try_emplace(number).second) {
            throw StateException("a sound stream out of order");
        }
        for (uint32_t b = 0; b < blocks; ++b) {
            s.integers(stream.blocks.emplace_back());
        }
        loaded[number] = std::move(stream);
    }
    streams = std::move(loaded);
    nextId = next;
}
