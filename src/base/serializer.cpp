/*
 * Moves a component's state to or from a flat byte buffer, with one call sequence for both
 * directions. Saving appends to output; loading walks position through input, and the byte reads
 * all pass through take, which checks them against limit. Sections nest by narrowing limit to
 * their own end and restoring the enclosing one afterwards, so they must close in reverse order of
 * opening. Data that breaks a rule raises StateException, by which time earlier fields have
 * already been overwritten.
 */
#include "base/serializer.h"

#include <algorithm>
#include <cstring>

const uint8_t* Serializer::take(std::size_t size) {
    // position never exceeds end, so the subtraction below cannot wrap, whereas position + size
    // could overflow for a huge size.
    const std::size_t end = std::min(limit, input.size());
    if (size > end - position) {
        throw StateException("the state ends early");
    }
    const uint8_t* p = input.data() + position;
    position += size;
    return p;
}

void Serializer::integer(bool& value) {
    uint8_t b = value ? 1 : 0;
    integer(b);
    // Accepting 2 as true would let a state load and then save as different bytes.
    if (loading && b > 1) {
        throw StateException("a truth value that is neither 0 nor 1");
    }
    value = b != 0;
}

void Serializer::bytes(uint8_t* data, std::size_t size) {
    if (loading) {
        // An empty input may give a null pointer, which memcpy must not receive even for zero
        // bytes.
        if (size != 0) {
            std::memcpy(data, take(size), size);
        }
    } else {
        output.insert(output.end(), data, data + size);
    }
}

namespace {

bool allZero(const uint8_t* p, std::size_t size) {
    uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        // memcpy reads the word without requiring p to be aligned.
        uint64_t word = 0;
        std::memcpy(&word, p + i, 8);
        any |= word;
    }
    for (; i < size; ++i) {
        any |= p[i];
    }
    return any == 0;
}

} // namespace

void Serializer::sparseBytes(uint8_t* data, std::size_t size) {
    // Only loading gets here, since a saving serializer keeps the latest format.
    if (format < 2) {
        bytes(data, size);
        return;
    }
    // For 600 bytes: 3 blocks, the last of 88 bytes, and a map of 1 byte.
    const std::size_t blocks = (size + sparseBlock - 1) / sparseBlock;
    const std::size_t mapSize = (blocks + 7) / 8;
    if (!loading) {
        // Kept as an index because the inserts below may reallocate output.
        const std::size_t map = output.size();
        output.resize(map + mapSize, 0);
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::size_t at = b * sparseBlock;
            const std::size_t n = std::min(sparseBlock, size - at);
            if (!allZero(data + at, n)) {
                output[map + b / 8] = static_cast<uint8_t>(output[map + b / 8] | 1u << (b % 8));
                output.insert(output.end(), data + at, data + at + n);
            }
        }
        return;
    }
    const uint8_t* map = take(mapSize);
    // Bits past the last block would make another state of the same bytes.
    if (blocks % 8 != 0 && (map[mapSize - 1] >> (blocks % 8)) != 0) {
        throw StateException("a block map with blocks past the end");
    }
    auto stored = [map](std::size_t b) { return (map[b / 8] >> (b % 8) & 1) != 0; };
    // A run of blocks alike at a time.
    for (std::size_t b = 0; b < blocks;) {
        std::size_t end = b + 1;
        while (end < blocks && stored(end) == stored(b)) {
            ++end;
        }
        const std::size_t at = b * sparseBlock;
        // Stored blocks lie back to back, so one take covers the run; min trims a partial last
        // block.
        const std::size_t n = std::min(end * sparseBlock, size) - at;
        if (stored(b)) {
            std::memcpy(data + at, take(n), n);
        } else {
            std::memset(data + at, 0, n);
        }
        b = end;
    }
}

void Serializer::text(std::string& value, std::size_t maxLength) {
    auto length = static_cast<uint32_t>(std::min<std::size_t>(value.size(), UINT32_MAX));
    integer(length);
    if (loading) {
        // Checked before anything is taken or allocated.
        if (length > maxLength) {
            throw StateException("a text longer than " + std::to_string(maxLength) + " bytes");
        }
        const uint8_t* p = take(length);
        value.assign(reinterpret_cast<const char*>(p), length);
    } else {
        output.insert(output.end(), value.begin(), value.begin() + length);
    }
}

std::size_t Serializer::beginSection(const char (&tag)[5]) {
    if (!loading) {
        output.insert(output.end(), tag, tag + 4);
        uint32_t placeholder = 0;
        integer(placeholder);
        return output.size();
    }
    const uint8_t* found = take(4);
    if (std::memcmp(found, tag, 4) != 0) {
        throw StateException(std::string("section ") + tag + " expected, " +
                             std::string(reinterpret_cast<const char*>(found), 4) + " found");
    }
    uint32_t length = 0;
    integer(length);
    // Measured against the enclosing section, so an inner one cannot reach past it.
    if (length > std::min(limit, input.size()) - position) {
        throw StateException(std::string("section ") + tag + " is cut short");
    }
    const std::size_t outer = limit;
    limit = position + length;
    return outer;
}

void Serializer::endSection(const char (&tag)[5], std::size_t start) {
    if (!loading) {
        const auto length = static_cast<uint32_t>(output.size() - start);
        for (std::size_t i = 0; i < 4; ++i) {
            // start is just past the length field, so its four placeholder bytes begin at start -
            // 4; a length of 0x0102 becomes 02 01 00 00.
            output[start - 4 + i] = static_cast<uint8_t>(length >> (8 * i));
        }
        return;
    }
    if (position != limit) {
        throw StateException(std::string("section ") + tag + " has data that is not read");
    }
    limit = start;
}
