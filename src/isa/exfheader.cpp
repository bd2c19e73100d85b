/*
 * Converts an executable's header between its little-endian bytes and two 32-bit words, and checks
 * those words against the file size before loading.
 */
#include "isa/exfheader.h"

std::optional<ExfHeader> ExfHeader::read(std::span<const uint8_t> file) {
    if (file.size() < size) {
        return std::nullopt;
    }
    const auto le32 = [&](std::size_t at) {
        return static_cast<uint32_t>(file[at]) | static_cast<uint32_t>(file[at + 1]) << 8 |
               static_cast<uint32_t>(file[at + 2]) << 16 |
               static_cast<uint32_t>(file[at + 3]) << 24;
    };
    return ExfHeader{le32(0), le32(4)};
}

void ExfHeader::write(std::vector<uint8_t>& out) const {
    for (const uint32_t word : {loadAddress, entry}) {
        for (int k = 0; k < 4; ++k) {
            out.push_back(static_cast<uint8_t>(word >> (8 * k)));
        }
    }
    // The first 8 bytes are written above; the rest of the header is zero.
    out.resize(out.size() + size - 8, 0);
}

const char* ExfHeader::problem(uint64_t fileSize) const {
    // Widened to 64 bits so that a large load address cannot wrap past the check.
    if (uint64_t{loadAddress} + fileSize > memoryEnd) {
        return "the image does not fit in device memory";
    }
    if (loadAddress < pspSize) {
        return "the load address leaves no room for the PSP";
    }
    // A file no longer than its header has an empty image, so no entry passes.
    if (entry < loadAddress || entry >= imageEnd(fileSize)) {
        return "the entry point lies outside the image";
    }
    return nullptr;
}
