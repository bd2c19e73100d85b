/*
 * Lays pictures out as the two byte arrays of the ROM and prints those arrays as C++ source. Both
 * packers pick their own kind from the mixed list, sort pointers to the pictures and append or
 * copy the bits that packBits() delivers. Images go to fixed addresses in a zeroed area, while
 * characters follow one another in entries of equal length. writeSource() takes the finished bytes
 * and derives the array sizes from them.
 */
#include "rompacker.h"

#include "romgenerror.h"
#include "romlayout.h"

#include <algorithm>
#include <cstdio>

namespace {

// Bytes of an image with its 4-byte header; a started group of 8 rows counts in full. For 102 x 12
// that is 4 + 102 * 2 = 208.
std::size_t imageSize(const TextPicture& picture) {
    return 4 + static_cast<std::size_t>(picture.width) * ((picture.height + 7) / 8);
}

void writeArray(std::ostream& out, const char* declaration, std::span<const unsigned char> bytes) {
    out << declaration << " = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast the stream would print the byte as a character instead of a number.
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(bytes[i]) << ',';
    }
    out << "\n};\n";
}

} // namespace

std::vector<unsigned char> RomPacker::packImages(std::span<const TextPicture> pictures) {
    constexpr auto start = RomLayout::startAddress;
    constexpr auto end = RomLayout::endAddress;
    std::vector<const TextPicture*> images;
    for (const TextPicture& picture : pictures) {
        if (picture.kind == TextPicture::Kind::Image) {
            images.push_back(&picture);
        }
    }
    // The overlap test below looks only at the preceding image, which is enough only in address
    // order.
    std::sort(images.begin(), images.end(),
              [](const auto* a, const auto* b) { return a->address < b->address; });

    std::vector<unsigned char> romdata(end - start, 0);
    const TextPicture* previous = nullptr;
    for (const TextPicture* image : images) {
        const std::size_t size = imageSize(*image);
        // The order of the tests matters: the addresses are unsigned, so end - address would wrap
        // round if the address lay beyond the end. An image that ends exactly at the end is
        // accepted.
        if (image->address < start || image->address >= end || size > end - image->address) {
            throw RomGenError(image->fileName + ":1: the image at " + hexText(image->address) +
                              " (" + std::to_string(size) +
                              " bytes) does not fit the ROM image area " + hexText(start) + ".." +
                              hexText(end - 1));
        }
        // Two images at the same address are caught here too, since the header alone makes the
        // size at least 4.
        if (previous != nullptr && previous->address + imageSize(*previous) > image->address) {
            throw RomGenError(image->fileName + ":1: the image at " + hexText(image->address) +
                              " overlaps the one at " + hexText(previous->address) + " (" +
                              previous->fileName + ")");
        }
        const std::size_t offset = image->address - start;
        romdata[offset] = static_cast<unsigned char>(image->width & 0xFF);
        romdata[offset + 1] = static_cast<unsigned char>(image->width >> 8);
        romdata[offset + 2] = static_cast<unsigned char>(image->height & 0xFF);
        romdata[offset + 3] = static_cast<unsigned char>(image->height >> 8);
        const auto bits = image->packBits();
        std::copy(bits.begin(), bits.end(), romdata.begin() + static_cast<long>(offset) + 4);
        previous = image;
    }
    return romdata;
}

std::vector<unsigned char> RomPacker::packGaiji(std::span<const TextPicture> pictures) {
    std::vector<const TextPicture*> glyphs;
    for (const TextPicture& picture : pictures) {
        if (picture.kind == TextPicture::Kind::Gaiji) {
            glyphs.push_back(&picture);
        }
    }
    // The copy decides between equal codes, so the two glyphs of a doubled code stay side by side
    // in a fixed order.
    std::sort(glyphs.begin(), glyphs.end(), [](const auto* a, const auto* b) {
        return a->code != b->code ? a->code < b->code : a->copy < b->copy;
    });
    std::vector<unsigned char> table;
    table.reserve(glyphs.size() * RomLayout::gaijiEntrySize);
    for (const TextPicture* glyph : glyphs) {
        table.push_back(static_cast<unsigned char>(glyph->code & 0xFF));
        table.push_back(static_cast<unsigned char>(glyph->code >> 8));
        const auto bits = glyph->packBits();
        table.insert(table.end(), bits.begin(), bits.end());
        // Completes the entry: 2 code bytes, 24 bytes of bits and these 2 make gaijiEntrySize, by
        // which writeSource() divides to get the number of entries.
        table.push_back(0);
        table.push_back(0);
    }
    return table;
}

void RomPacker::writeSource(std::ostream& out, std::span<const unsigned char> romdata,
                            std::span<const unsigned char> gaijidata) {
    out << "// Made by velmo-romgen from the pictures in data/rom; edit those, not this file.\n"
           "#include \"memory/romgaiji.h\"\n"
           "#include \"memory/rommmp.h\"\n\n";
    // The string behind c_str() is a temporary that lives until the call ends, so writeArray()
    // must not keep the pointer.
    writeArray(
        out,
        ("const unsigned char RomMmp::romdata[" + std::to_string(romdata.size()) + "]").c_str(),
        romdata);
    out << '\n';
    writeArray(out,
               ("const unsigned char RomGaiji::gaijidata[" +
                std::to_string(gaijidata.size() / RomLayout::gaijiEntrySize) + " * " +
                std::to_string(RomLayout::gaijiEntrySize) + "]")
                   .c_str(),
               gaijidata);
}
