/*
 * Packs a machine's state into a checksummed file image, unpacks it again, and moves that image to
 * and from disk. Saving draws the window, encodes picture and state in memory and only then
 * touches the disk; loading reads and checks the whole file before the machine sees any of it.
 * Failures while reading are StateExceptions, while those of writing, compressing and drawing are
 * std::runtime_errors. The checksum and compression helpers serve both the state file and the PNG
 * inside it, which differ in byte order.
 */
#include "host/common/statefile.h"

#include "base/descriptor.h"
#include "base/serializer.h"
#include "lcd/lcdimage.h"
#include "main/taviko.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Least significant byte first whatever the host's order: 0x01020304 is appended as 04 03 02 01.
// Reader::u32 is the inverse.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// For the PNG's fields, which are most significant byte first: a width of 640 becomes 00 00 02 80.
void putBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// An empty span skips the loop and gives zlib's starting value, 0.
uint32_t crc32Of(std::span<const uint8_t> bytes) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    // zlib takes lengths of at most 4 GiB - 1 at a time.
    for (std::size_t at = 0; at < bytes.size(); at += 1u << 30) {
        const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1u << 30);
        crc = ::crc32(crc, bytes.data() + at, static_cast<uInt>(n));
    }
    return static_cast<uint32_t>(crc);
}

// A zlib stream of bytes. Z_RLE finds only runs of one byte, which is what most of a state is
// (its blocks of zeros are gone, but drawn planes are flat) and most of a picture of the window
// (blank and black runs), at several times the speed of the general search.
std::vector<uint8_t> compressed(std::span<const uint8_t> bytes, int level,
                                int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    // Window bits of 15, being positive, ask for a zlib header and trailer, which both uncompress
    // and a PNG's IDAT expect.
    if (::deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy) != Z_OK) {
        throw std::runtime_error("the state could not be compressed");
    }
    // The bound is large enough for the single deflate call below to finish, so any result but
    // Z_STREAM_END is a failure.
    std::vector<uint8_t> out(::deflateBound(&z, static_cast<uLong>(bytes.size())));
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = ::deflate(&z, Z_FINISH);
    // Trimmed to what was produced. The result is tested only after deflateEnd, so the stream is
    // freed on the failing path too.
    out.resize(z.total_out);
    ::deflateEnd(&z);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("the state could not be compressed");
    }
    return out;
}

// Reads the file's fields in order, refusing to go past its end.
class Reader {
public:
    // Keeps a view, not a copy: the spans it hands out point into the caller's bytes, which must
    // outlive them.
    explicit Reader(std::span<const uint8_t> bytes) : bytes(bytes) {}
    uint32_t u32() {
        const uint8_t* p = take(4);
        // Each byte is widened before its shift; as a promoted int, a top byte of 0x80 or more
        // would reach the sign bit.
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    std::span<const uint8_t> bytesOf(std::size_t n, std::size_t limit, const char* what) {
        // Tested before take, so an absurd length is reported by its field's name instead of as a
        // short file.
        if (n > limit) {
            throw StateException(std::string("it is no Velmo state (") + what + " too large)");
        }
        return {take(n), n};
    }
    std::size_t position() const { return at; }

private:
    const uint8_t* take(std::size_t n) {
        // at never exceeds the size, so the subtraction cannot wrap, whereas at + n might. With 20
        // bytes and at 16, 4 more pass and 5 throw.
        if (n > bytes.size() - at) {
            throw StateException("the file is cut short");
        }
        const uint8_t* p = bytes.data() + at;
        at += n;
        return p;
    }
    std::span<const uint8_t> bytes;
    std::size_t at = 0;
};

} // namespace

std::vector<uint8_t> StateFile::encode(const Contents& c) {
    // Eight of the array's nine characters: the string's closing null stays out of the file.
    std::vector<uint8_t> out(magic, magic + 8);
    put32(out, c.version);
    put32(out, static_cast<uint32_t>(c.velmoVersion.size()));
    out.insert(out.end(), c.velmoVersion.begin(), c.velmoVersion.end());
    put32(out, static_cast<uint32_t>(c.thumbnail.size()));
    out.insert(out.end(), c.thumbnail.begin(), c.thumbnail.end());
    // Fast compression: the rest of a state's planes and RAM is runs.
    const std::vector<uint8_t> packed = compressed(c.state, 1, Z_RLE);
    // The unpacked size goes first, so decode can size its buffer before inflating.
    put32(out, static_cast<uint32_t>(c.state.size()));
    put32(out, static_cast<uint32_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
    // The checksum is computed before put32 appends to out, so it covers everything but itself.
    put32(out, crc32Of(out));
    return out;
}

StateFile::Contents StateFile::decode(std::span<const uint8_t> file) {
    // 12 is the magic plus the version; the size test comes first so that memcmp has its 8 bytes.
    if (file.size() < 12 || std::memcmp(file.data(), magic, 8) != 0) {
        throw StateException("it is no Velmo state");
    }
    Reader r(file.subspan(8));
    Contents c;
    c.version = r.u32();
    // Appended apart: GCC -O3 warns falsely about "text" + std::to_string(...).
    std::string reason;
    // Versions are judged before the other fields and the checksum, so the user hears of a format
    // mismatch rather than of corruption.
    if (c.version > formatVersion) {
        reason = "it was saved by a newer Velmo (state format ";
        reason += std::to_string(c.version);
        reason += "; this one reads up to ";
        reason += std::to_string(formatVersion);
        reason += ")";
        throw StateException(reason);
    }
    if (c.version < oldestVersion) {
        reason = "its state format ";
        reason += std::to_string(c.version);
        reason += " is no longer read";
        throw StateException(reason);
    }
    const auto text = r.bytesOf(r.u32(), maxVersionText, "version text");
    c.velmoVersion.assign(text.begin(), text.end());
    const auto picture = r.bytesOf(r.u32(), maxThumbnail, "picture");
    const uint32_t stateSize = r.u32();
    const auto packed = r.bytesOf(r.u32(), maxState, "state");
    // Taken before the CRC is read, since that moves the position; the 8 is the magic the reader
    // skipped. With empty text and picture and 100 packed bytes this is 128, and the file must be
    // 132 bytes long.
    const std::size_t checked = 8 + r.position();
    const uint32_t crc = r.u32();
    if (8 + r.position() != file.size()) {
        throw StateException("the file has bytes after its end");
    }
    if (crc != crc32Of(file.first(checked))) {
        throw StateException("the file is corrupted (its checksum does not match)");
    }
    if (stateSize > maxState) {
        throw StateException("it is no Velmo state (state too large)");
    }
    c.thumbnail.assign(picture.begin(), picture.end());
    c.state.resize(stateSize);
    // In: the room available; out: the bytes produced. A stream that unpacks to more than
    // stateSize fails in uncompress, a shorter one fails the comparison.
    uLongf size = stateSize;
    if (::uncompress(c.state.data(), &size, packed.data(), static_cast<uLong>(packed.size())) !=
            Z_OK ||
        size != stateSize) {
        throw StateException("the file is corrupted (its state does not unpack)");
    }
    return c;
}

void StateFile::write(const std::string& path, std::span<const uint8_t> bytes) {
    // Through a link to the file it names: the rename would replace the link itself.
    std::filesystem::path target(path);
    std::error_code linkError;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, linkError))) {
        // A link that cannot be resolved leaves target as given.
        if (auto real = std::filesystem::canonical(target, linkError); !linkError) {
            target = std::move(real);
        }
    }
    // The temporary file shares the target's folder because rename is atomic only within one file
    // system. For "a.vst" the folder is "." and the template ".a.vst.XXXXXX".
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // Hidden beside the target (appended apart: GCC -O3 warns falsely about "." + string).
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    std::string temporary = (folder / name).string();
    auto fail = [&](const std::string& what) {
        // Copied first, as unlink may change errno. This lambda always throws, so the code after a
        // call to it never runs.
        const std::string reason = std::strerror(errno);
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write the state " + path + ": " + what + ": " + reason);
    };
    // mkstemp fills in the X's in place, so temporary then names the real file. It creates it
    // readable by the owner only, hence the fchmod below.
    Descriptor fd(::mkstemp(temporary.data()));
    if (fd.get() < 0) {
        throw std::runtime_error("cannot write the state " + path + ": " + std::strerror(errno));
    }
    // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd.get(), bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail("write");
        }
        at += static_cast<std::size_t>(n);
    }
    // On the disk before its name is: a crash never leaves the name on a partial file.
    if (::fchmod(fd.get(), 0644) != 0 || ::fsync(fd.get()) != 0) {
        fail("sync");
    }
    // Closed by hand so that an error reported only at close stops the rename; release keeps the
    // Descriptor from closing it again.
    if (::close(fd.release()) != 0) {
        fail("close");
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        fail("rename");
    }
    // The rename itself on the disk.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new file is already in place, so a folder that cannot be opened is no error.
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

std::vector<uint8_t> StateFile::read(const std::string& path) {
    // Non-blocking, so that a FIFO with no writer is refused rather than waited on.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        throw StateException(std::string("it cannot be opened: ") + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        throw StateException("it is no file");
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw StateException(std::string("it cannot be read: ") + std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        // Counted as the bytes arrive rather than taken from st_size, so a file growing meanwhile
        // is still bounded.
        if (bytes.size() + static_cast<std::size_t>(n) > maxFile) {
            throw StateException("it is no Velmo state (too large)");
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

std::vector<uint8_t> StateFile::png(int width, int height, std::span<const unsigned char> levels) {
    if (width <= 0 || height <= 0 ||
        levels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::runtime_error("a picture whose size does not fit its levels");
    }
    // Each row: filter 0, then grey from white (255) to black (0).
    std::vector<uint8_t> rows;
    // The extra byte a row is its filter. Levels 0 255 / 255 0 in a 2 x 2 picture become 0 255 0,
    // then 0 0 255.
    rows.reserve((static_cast<std::size_t>(width) + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < width; ++x) {
            rows.push_back(static_cast<uint8_t>(
                255 - levels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)]));
        }
    }
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto chunk = [&out](const char* type, std::span<const uint8_t> data) {
        putBigEndian32(out, static_cast<uint32_t>(data.size()));
        // A chunk's CRC covers its type and data but not its length, so it starts here.
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        putBigEndian32(out, crc32Of(std::span(out).subspan(start)));
    };
    std::vector<uint8_t> header;
    putBigEndian32(header, static_cast<uint32_t>(width));
    putBigEndian32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 0, 0, 0, 0}); // 8-bit grey, no interlace
    chunk("IHDR", header);
    chunk("IDAT", compressed(rows, 1, Z_RLE));
    chunk("IEND", {});
    return out;
}

void StateFile::save(Taviko& machine, const std::string& path, const std::string& velmoVersion) {
    Contents c;
    c.velmoVersion = velmoVersion;
    // Picture and state are taken one after the other; they match only if the machine runs no
    // slice between.
    const LcdImage image = LcdImage::fromCMLcd(*machine.getCMLcd());
    c.thumbnail = png(image.width, image.height, image.levels);
    c.state = machine.saveState();
    write(path, encode(c));
}

std::vector<std::string> StateFile::load(Taviko& machine, const std::string& path) {
    const Contents c = decode(read(path));
    // The version goes along because the state may be in an older layout.
    return machine.loadState(c.state, c.version);
}
