#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The 16-byte header of a device executable: load address, entry point (both little-endian),
// then 8 bytes nothing reads. The image that follows is copied to the load address.
struct ExfHeader {
    static constexpr std::size_t size = 16;
    static constexpr uint32_t pspSize = 0x100;
    static constexpr uint32_t memoryEnd = 0x120000;

    uint32_t loadAddress = 0;
    uint32_t entry = 0;

    // The header at the start of file; nothing when the file is shorter than a header.
    static std::optional<ExfHeader> read(std::span<const uint8_t> file);
    // Appends the header's 16 bytes to out.
    void write(std::vector<uint8_t>& out) const;

    // Where the image of a file of fileSize bytes ends (one past its last byte).
    uint64_t imageEnd(uint64_t fileSize) const {
        return uint64_t{loadAddress} + (fileSize > size ? fileSize - size : 0);
    }
    // Why a file of fileSize bytes with this header cannot be loaded; nullptr when it can.
    // The whole file, header included, must fit below the end of memory, with the PSP below it.
    const char* problem(uint64_t fileSize) const;
};
