#pragma once

#include "base/serializer.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class Taviko;

// A save-state file: the machine's state (Taviko::saveState) compressed, with a picture of the
// window, behind a header that says what the file is and who made it, and a CRC-32 over the
// whole. Little-endian throughout (the README has the layout byte by byte):
//
//   magic "VELMOST\x1a" (8) | format version (4) | Velmo version: length (4), text |
//   thumbnail PNG: length (4), bytes | state: length (4), compressed length (4), zlib stream |
//   CRC-32 of every byte before it (4)
//
// A file is read whole and checked (magic, version, lengths, CRC, the stream) before anything
// of it is used; written to a temporary file in the same folder, synced and renamed over the
// old one, so a crash at any moment leaves either the old file or the new.
class StateFile {
public:
    static constexpr char magic[9] = "VELMOST\x1a";
    // The state's layout (Serializer's format); files of the older ones still load.
    static constexpr uint32_t formatVersion = Serializer::latestFormat;
    static constexpr uint32_t oldestVersion = Serializer::oldestFormat;
    // Bounds on what a file may hold; beyond them it is no state of ours.
    static constexpr std::size_t maxVersionText = 64;
    static constexpr std::size_t maxThumbnail = std::size_t{4} << 20;
    static constexpr std::size_t maxState = std::size_t{64} << 20;
    static constexpr std::size_t maxFile = maxThumbnail + maxState + 4096;

    struct Contents {
        uint32_t version = formatVersion;
        std::string velmoVersion;
        std::vector<uint8_t> thumbnail; // PNG
        std::vector<uint8_t> state;     // as Taviko::loadState takes it, in format version
    };

    // The file's bytes.
    static std::vector<uint8_t> encode(const Contents& contents);
    // Checks and opens a file's bytes; StateException with a message for a user otherwise.
    static Contents decode(std::span<const uint8_t> file);

    // Writes bytes to path atomically; std::runtime_error naming the file when it cannot.
    static void write(const std::string& path, std::span<const uint8_t> bytes);
    // The whole file, at most maxFile bytes; StateException when it cannot be read.
    static std::vector<uint8_t> read(const std::string& path);

    // An 8-bit grey PNG of levels (0 white, 255 black), height rows of width.
    static std::vector<uint8_t> png(int width, int height, std::span<const unsigned char> levels);

    // The machine's state with a picture of its window, written to path.
    static void save(Taviko& machine, const std::string& path, const std::string& velmoVersion);
    // Loads the state in path into the machine: StateException (the machine untouched) when it
    // cannot; otherwise what the machine could not make again on the host, a line each.
    static std::vector<std::string> load(Taviko& machine, const std::string& path);
};
