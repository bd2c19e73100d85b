#pragma once

#include "isa/exfheader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Memory;
class Serializer;

// A device executable: a 16-byte header (load address, entry point, 8 bytes not read) and the
// image that is copied to the load address. The file is read whole and checked before any byte
// of device memory changes, so a refused file leaves the previous program's memory as it was.
class ExfFile {
public:
    static constexpr unsigned long headerSize = ExfHeader::size;
    static constexpr unsigned long pspSize = ExfHeader::pspSize;
    static constexpr int miniIconSize = 12;

    // Opens path; ExfFileNotFoundException when it cannot be opened, ExfFileInvalidException
    // when it is not a regular file. Nothing is read yet.
    explicit ExfFile(const char* path);

    // Checks the file and places its image; clears the 256-byte PSP below the load address.
    // ExfFileInvalidException, with the reason, when the header is cut short, the image does
    // not fit in device RAM with its PSP, the entry lies outside the image, or the file changes
    // while it is read.
    void loadToMemory(Memory& memory);

    uint32_t getPc() const { return pc; }
    uint32_t getPsp() const { return psp; }
    uint32_t getLoadAddress() const { return loadAddress; }
    uint32_t getFileSize() const { return fileSize; }
    const std::string& getPath() const { return path; }

    // A program to be loaded from a state: what it knows of its file comes from there.
    static std::unique_ptr<ExfFile> restored();
    // Saves or loads the path, the entry point, the PSP, the load address and the size; the
    // image itself is in device RAM.
    void serialize(Serializer& s);

    // The 4 bytes at offset of the file read at construction, little-endian;
    // ExfFileInvalidException when the file ends before them.
    uint32_t getUnsignedLong(long offset) const;
    uint32_t getLoadAddressFromFile() const { return getUnsignedLong(0); }
    uint32_t getPCAddressFromFile() const { return getUnsignedLong(4); }

    // Icons of the loaded image, one byte (0 or 1) per pixel, row-major. out holds 12 x 12
    // bytes; for the large icon width x height (as reported, each at most limit, else nothing).
    void getMiniIcon(const Memory& memory, unsigned char* out) const;
    bool getLargeIcon(const Memory& memory, unsigned char* out, int* width, int* height,
                      int limit) const;
    // MMP bands (8 rows of column bytes, bit 0 at the top) to one byte per pixel; src holds
    // size bytes, missing bytes read as 0.
    static void getMMPData(int width, int height, const unsigned char* src, std::size_t size,
                           unsigned char* out);

private:
    ExfFile() = default;

    std::string path;
    std::vector<unsigned char> bytes; // the whole file as read
    uint32_t pc = 0;
    uint32_t psp = 0;
    uint32_t loadAddress = 0;
    uint32_t fileSize = 0;
};
