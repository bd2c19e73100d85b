/*
 * Turns an executable file into a running program's memory image, and reads icons back out of that
 * image. Construction takes in the whole file and refuses one that changed meanwhile; loading then
 * checks the header before it touches device RAM or the program's addresses. From then on the
 * icons come from RAM at the load address, not from the file's bytes. A saved state carries just
 * the path and addresses, so a restored object can serve icons but has no bytes to load again.
 */
#include "main/exffile.h"

#include "base/serializer.h"

#include "base/descriptor.h"
#include "base/throwable.h"
#include "memory/memory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Larger files cannot fit in device RAM; reading stops there.
constexpr std::size_t readLimit = Memory::size + ExfFile::headerSize + 1;

} // namespace

ExfFile::ExfFile(const char* filePath) : path(filePath ? filePath : "") {
    // Non-blocking, so that a FIFO cannot hold the emulation thread.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        throw ExfFileNotFoundException(std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw ExfFileInvalidException("not a regular file");
    }
    // The size is only a first guess, capped so that a huge file costs no more memory than the
    // limit.
    bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), readLimit));
    std::size_t got = 0;
    for (;;) {
        // A full buffer grows so that one more read can find the end or extra data. A 100-byte
        // file fills 100 bytes, grows to 4196, then reads 0 and stops. At the limit the resize
        // adds nothing, which ends the loop.
        if (got == bytes.size()) {
            bytes.resize(std::min(bytes.size() + 4096, readLimit));
            if (got == bytes.size()) {
                break;
            }
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw ExfFileInvalidException(std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    struct stat after {};
    // A file over the limit counts as whole here; its excess length is left for the header check
    // to refuse.
    const bool whole = got == static_cast<std::size_t>(st.st_size) || got == readLimit;
    if (::fstat(fd.get(), &after) != 0 || !whole || after.st_size != st.st_size ||
        after.st_mtim.tv_sec != st.st_mtim.tv_sec || after.st_mtim.tv_nsec != st.st_mtim.tv_nsec) {
        throw ExfFileInvalidException("the file changed while it was read");
    }
}

uint32_t ExfFile::getUnsignedLong(long offset) const {
    if (offset < 0 || static_cast<std::size_t>(offset) + 4 > bytes.size()) {
        throw ExfFileInvalidException("the header is cut short");
    }
    const unsigned char* p = bytes.data() + offset;
    // The top byte is widened first, since shifting it by 24 as an int could reach the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void ExfFile::loadToMemory(Memory& memory) {
    static_assert(ExfHeader::memoryEnd == Memory::size);
    // The header counts: the image may end at most 16 bytes below the end of device RAM.
    const ExfHeader header{getLoadAddressFromFile(), getPCAddressFromFile()};
    const uint64_t size = bytes.size();
    if (const char* problem = header.problem(size)) {
        throw ExfFileInvalidException(problem);
    }
    const uint32_t load = header.loadAddress;
    const uint32_t entry = header.entry;
    loadAddress = load;
    pc = entry;
    // A load address of 0x8100 puts the PSP at 0x8000.
    psp = load - pspSize;
    fileSize = static_cast<uint32_t>(size);
    unsigned char* ram = memory.data();
    std::copy(bytes.begin() + headerSize, bytes.end(), ram + loadAddress);
    std::fill(ram + psp, ram + loadAddress, 0);
}

void ExfFile::getMMPData(int width, int height, const unsigned char* src, std::size_t size,
                         unsigned char* out) {
    if (width <= 0 || height <= 0) {
        return;
    }
    // Each band takes width bytes. At 12 x 12, byte 14 is band 1, column 2, and its bit 3 lands in
    // row 11, at out[134]; bits 4 to 7 of that band fall below the image and are dropped.
    for (int band = 0; band * 8 < height; ++band) {
        for (int x = 0; x < width; ++x) {
            const std::size_t index = static_cast<std::size_t>(band) * width + x;
            const unsigned char b = index < size ? src[index] : 0;
            for (int j = 0; j < 8 && band * 8 + j < height; ++j) {
                out[static_cast<std::size_t>(band * 8 + j) * width + x] = (b >> j) & 1;
            }
        }
    }
}

void ExfFile::getMiniIcon(const Memory& memory, unsigned char* out) const {
    const unsigned long at = loadAddress + 6;
    const std::size_t size = at < Memory::size ? Memory::size - at : 0;
    getMMPData(miniIconSize, miniIconSize, memory.data() + std::min(at, Memory::size), size, out);
}

bool ExfFile::getLargeIcon(const Memory& memory, unsigned char* out, int* width, int* height,
                           int limit) const {
    const unsigned char* ram = memory.data();
    const unsigned long at = loadAddress + 30;
    if (at + 4 > Memory::size) {
        return false;
    }
    *width = static_cast<int16_t>(ram[at] | ram[at + 1] << 8);
    *height = static_cast<int16_t>(ram[at + 2] | ram[at + 3] << 8);
    // Both sizes come from the program's image, so they are checked before out is written. A
    // refused size has already been stored in *width and *height.
    if (*width <= 0 || *height <= 0 || *width > limit || *height > limit) {
        return false;
    }
    getMMPData(*width, *height, ram + at + 4, Memory::size - (at + 4), out);
    return true;
}

// Plain new, because std::make_unique cannot reach the private constructor.
std::unique_ptr<ExfFile> ExfFile::restored() {
    return std::unique_ptr<ExfFile>(new ExfFile());
}

void ExfFile::serialize(Serializer& s) {
    if (s.isSaving()) {
        // Where it is, whatever the directory the state is loaded from.
        std::error_code error;
        const auto absolute = std::filesystem::absolute(path, error);
        if (!error) {
            path = absolute.lexically_normal().string();
        }
    }
    s.text(path, 4096);
    s.integer(pc);
    s.integer(psp);
    s.integer(loadAddress);
    s.integer(fileSize);
    // Runs when saving as well as loading; on loading, the fields already hold the refused values.
    if (pc >= Memory::size || psp + pspSize > Memory::size) {
        throw StateException("a program outside device memory");
    }
}
