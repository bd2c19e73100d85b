// Executable files as the loader meets them: the input is a whole .exf file in a virtual root.
// Property: ExfFile either refuses the file (ExfFileException) leaving device memory as it was,
// or places the image at its load address below the end of device RAM, with the entry inside
// it and the PSP cleared, and nothing else changed; its icons read inside device RAM. The
// machine then loads the same file without a refusal and runs its first slice.
#include "base/throwable.h"
#include "directory/unixdirectory.h"
#include "main/exffile.h"
#include "main/taviko.h"
#include "memory/memory.h"
#include "support.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const fuzz::ScratchDir& scratch() {
    static const fuzz::ScratchDir dir;
    return dir;
}

constexpr unsigned char fill = 0xA5;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch().mkdir("root");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = scratch().write("root/prog.exf", bytes);

    Memory memory;
    unsigned char* ram = memory.data();
    std::memset(ram, fill, Memory::size);
    ExfFile file(path.c_str());
    try {
        file.loadToMemory(memory);
    } catch (const ExfFileException&) {
        fuzz::require(std::all_of(ram, ram + Memory::size, [](auto b) { return b == fill; }),
                      "a refused file leaves device memory as it was");
        return 0;
    }
    const uint32_t load = file.getLoadAddress();
    const std::size_t image = size - ExfFile::headerSize;
    fuzz::require(size >= ExfFile::headerSize && load >= ExfFile::pspSize &&
                      load + image <= Memory::size,
                  "the image lies in device RAM with its PSP");
    fuzz::require(file.getPc() >= load && file.getPc() < load + image, "the entry is inside");
    fuzz::require(file.getPsp() == load - ExfFile::pspSize, "the PSP is below the image");
    fuzz::require(std::memcmp(ram + load, data + ExfFile::headerSize, image) == 0,
                  "the image is the file's");
    const auto isFill = [](auto b) { return b == fill; };
    fuzz::require(std::all_of(ram + file.getPsp(), ram + load, [](auto b) { return b == 0; }) &&
                      std::all_of(ram, ram + file.getPsp(), isFill) &&
                      std::all_of(ram + load + image, ram + Memory::size, isFill),
                  "only the PSP and the image change");
    unsigned char mini[ExfFile::miniIconSize * ExfFile::miniIconSize];
    file.getMiniIcon(memory, mini);
    constexpr int limit = 64;
    unsigned char large[limit * limit];
    int width = 0;
    int height = 0;
    if (file.getLargeIcon(memory, large, &width, &height, limit)) {
        fuzz::require(width > 0 && height > 0 && width <= limit && height <= limit,
                      "a large icon within the limit");
    }

    UnixDirectory root(scratch().path("root").c_str());
    Taviko taviko(&root, Option(), nullptr);
    try {
        taviko.load(path.c_str());
    } catch (const Throwable&) {
        fuzz::fail("the machine refuses a file the loader accepts");
    }
    fuzz::require(taviko.getMainThread() != nullptr, "a loaded program runs");
    taviko.runSlice();
    return 0;
}
