/*
 * Holds the fixed table of image slots, builds the list of character slots from a code range, and
 * compares a set of pictures with both. The comparison runs in two directions: first the pictures
 * are looked up in the map, then the slots are looked up among the pictures found. Passing both
 * means that pictures and slots pair up one to one. The first mismatch ends the comparison with an
 * exception, so one run reports one error.
 */
#include "romlayout.h"

#include "romgenerror.h"

#include <cstdio>
#include <map>
#include <utility>

namespace {

// Entries run in ascending address order, and the size fixes how many bytes a slot takes: 4 for
// the header, then one byte per column for each started group of 8 rows. The first entry, 13 x 7,
// takes 4 + 13 = 17 bytes, so the next can start at 0x25CC30 + 0x11 = 0x25CC41. The last takes 4 +
// 102 * 8 = 820 bytes and ends exactly at endAddress.
const RomLayout::ImageSlot imageTable[] = {
    {0x25CC30, 13, 7},   {0x25CC41, 13, 7},   {0x25CC52, 71, 23},  {0x25CD2B, 9, 8},
    {0x25CD38, 7, 9},    {0x25CD4A, 9, 9},    {0x25CD60, 25, 7},   {0x25CD7D, 25, 7},
    {0x25CD9A, 25, 7},   {0x25CDB7, 25, 7},   {0x25CDD4, 25, 7},   {0x25CDF1, 25, 7},
    {0x25CE0E, 17, 27},  {0x25CE56, 17, 27},  {0x25CEAB, 17, 27},  {0x25D067, 7, 9},
    {0x25D079, 7, 9},    {0x25D08B, 7, 9},    {0x25D09D, 7, 9},    {0x25D0AF, 7, 9},
    {0x25D0C1, 7, 9},    {0x25D0D3, 7, 9},    {0x25D0E5, 5, 8},    {0x25D0EE, 5, 8},
    {0x25D0F7, 5, 8},    {0x25D100, 3, 4},    {0x25D107, 3, 4},    {0x25D10E, 9, 6},
    {0x25D11B, 9, 6},    {0x25D128, 5, 12},   {0x2610E4, 102, 64}, {0x261418, 7, 7},
    {0x261423, 7, 7},    {0x26142E, 7, 7},    {0x261439, 7, 7},    {0x261444, 7, 7},
    {0x26144F, 9, 9},    {0x261465, 9, 9},    {0x2614A7, 102, 1},  {0x261511, 102, 32},
    {0x2616AD, 102, 1},  {0x261717, 102, 32}, {0x2618B3, 102, 1},  {0x26191D, 102, 32},
    {0x261AB9, 102, 1},  {0x261B23, 102, 32}, {0x261CBF, 102, 1},  {0x261D29, 102, 32},
    {0x261EC5, 102, 1},  {0x261F2F, 102, 39}, {0x262131, 102, 1},  {0x26219B, 102, 39},
    {0x26239D, 102, 21}, {0x262922, 102, 12}, {0x2629F2, 98, 56},  {0x262CA4, 98, 56},
    {0x26312E, 102, 64}, {0x263462, 102, 64}, {0x263E41, 24, 12},  {0x263E75, 24, 12},
    {0x263EA9, 24, 12},  {0x263EDD, 24, 12},  {0x263F11, 24, 12},  {0x263F45, 24, 12},
    {0x263F79, 24, 12},  {0x263FAD, 24, 12},  {0x263FE1, 24, 12},  {0x264015, 24, 12},
    {0x264049, 24, 12},  {0x2653EF, 102, 64},
};

} // namespace

std::span<const RomLayout::ImageSlot> RomLayout::images() {
    return imageTable;
}

// The range holds 99 codes; two are left out, two count double and one code outside it is added:
// 99 - 2 + 2 + 1 = 100, the value of gaijiCount. A change here must keep the two in step.
std::vector<RomLayout::GaijiSlot> RomLayout::gaiji() {
    std::vector<GaijiSlot> slots;
    for (unsigned code = 0xF89A; code <= 0xF8FC; ++code) {
        if (code == 0xF8AB || code == 0xF8B5) {
            continue;
        }
        slots.push_back({code, 1});
        if (code == 0xF8A3 || code == 0xF8A9) {
            slots.push_back({code, 2});
        }
    }
    // Appended last because it is the highest code, which keeps the list sorted.
    slots.push_back({0xFAAB, 1});
    return slots;
}

void RomLayout::check(std::span<const TextPicture> pictures, const std::string& where) {
    std::map<unsigned long, const TextPicture*> drawnImages;
    std::map<std::pair<unsigned, int>, const TextPicture*> drawnGlyphs;
    std::map<unsigned long, ImageSlot> imageSlots;
    for (const ImageSlot& slot : images()) {
        imageSlots[slot.address] = slot;
    }
    std::map<std::pair<unsigned, int>, bool> glyphSlots;
    for (const GaijiSlot& slot : gaiji()) {
        glyphSlots[{slot.code, slot.copy}] = true;
    }

    for (const TextPicture& picture : pictures) {
        const std::string place = picture.fileName + ":1: ";
        if (picture.kind == TextPicture::Kind::Image) {
            const auto slot = imageSlots.find(picture.address);
            if (slot == imageSlots.end()) {
                throw RomGenError(place + "the ROM has no image at " + hexText(picture.address));
            }
            if (slot->second.width != picture.width || slot->second.height != picture.height) {
                throw RomGenError(place + "the image at " + hexText(picture.address) + " is " +
                                  std::to_string(slot->second.width) + " x " +
                                  std::to_string(slot->second.height) + ", not " +
                                  std::to_string(picture.width) + " x " +
                                  std::to_string(picture.height));
            }
            // emplace() leaves an existing entry alone, so on a duplicate it->second is still the
            // earlier picture and the message can name both files.
            if (auto [it, fresh] = drawnImages.emplace(picture.address, &picture); !fresh) {
                throw RomGenError(place + "the image at " + hexText(picture.address) +
                                  " is also drawn in " + it->second->fileName);
            }
        } else {
            const std::pair key{picture.code, picture.copy};
            // Code and copy are looked up as a pair: copy 2 of 0xF8A3 is found, copy 2 of 0xF8A4
            // is not.
            if (!glyphSlots.contains(key)) {
                throw RomGenError(place + "the ROM has no external character " +
                                  hexText(picture.code) + (picture.copy == 2 ? " (copy 2)" : ""));
            }
            if (auto [it, fresh] = drawnGlyphs.emplace(key, &picture); !fresh) {
                throw RomGenError(place + "the external character " + hexText(picture.code) +
                                  " is also drawn in " + it->second->fileName);
            }
        }
    }
    // By now the pictures given are known to fit the map, so only gaps remain. A gap has no file
    // to blame, hence the folder name in the message.
    for (const ImageSlot& slot : images()) {
        if (!drawnImages.contains(slot.address)) {
            throw RomGenError(where + ": no picture for the image at " + hexText(slot.address) +
                              " (" + std::to_string(slot.width) + " x " +
                              std::to_string(slot.height) + ")");
        }
    }
    for (const GaijiSlot& slot : gaiji()) {
        if (!drawnGlyphs.contains({slot.code, slot.copy})) {
            throw RomGenError(where + ": no picture for the external character " +
                              hexText(slot.code) + (slot.copy == 2 ? " (copy 2)" : ""));
        }
    }
}
