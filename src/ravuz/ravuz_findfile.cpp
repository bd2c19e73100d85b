/*
 * Packs directory entries into the DOS record layout and keeps the live searches. setDate and
 * setTime fill a search's own dta_t, and store copies it to device RAM. FindFileTable owns the
 * searches: add hands out a reference and find turns it back into a pointer, valid until that
 * search is released, replaced or evicted by a later add.
 */
#include "ravuz/ravuz_findfile.h"

#include "memory/memoryinside.h"

void dta_t::store(MemoryForInside& memory, unsigned long address) const {
    memory.write16(address + timeOffset, time);
    memory.write16(address + dateOffset, date);
    memory.write16(address + sizeOffset, static_cast<uint16_t>(fileSize & 0xFFFF));
    memory.write16(address + sizeOffset + 2, static_cast<uint16_t>(fileSize >> 16));
    memory.write8(address + attribOffset, attrib);
    for (std::size_t i = 0; i < nameSize; ++i) {
        memory.write8(address + nameOffset + i, static_cast<unsigned char>(name[i]));
    }
}

void SDFindFile::setDate(int year, int month, int day) {
    // 5 October 1998 gives lo 0x45 and hi 0x25, so 0x2545: years since 1980 from bit 9, month from
    // bit 5, day below.
    const unsigned lo = ((month << 5) | day) & 0xFF;
    const unsigned hi = (((year - 1980) << 1) | (month >> 3)) & 0xFF;
    dta.date = static_cast<uint16_t>(hi << 8 | lo);
}

void SDFindFile::setTime(int hour, int minute, int second) {
    // Seconds are stored halved, so odd ones round down: 13:45:30 becomes 0x6DAF.
    const unsigned lo = ((minute << 5) | (second >> 1)) & 0xFF;
    const unsigned hi = ((hour << 3) | (minute >> 3)) & 0xFF;
    dta.time = static_cast<uint16_t>(hi << 8 | lo);
}

uint32_t FindFileTable::add(std::unique_ptr<SDFindFile> search) {
    if (searches.size() >= maxSearches) {
        // Age is judged by made, because references can wrap round and then no longer follow
        // creation order.
        auto oldest = searches.begin();
        for (auto it = searches.begin(); it != searches.end(); ++it) {
            if (it->second.made < oldest->second.made) {
                oldest = it;
            }
        }
        searches.erase(oldest);
    }
    // 0 means "no search" in a DTA; a reference still live is never handed out twice.
    while (next == 0 || searches.count(next) != 0) {
        ++next;
    }
    const uint32_t reference = next++;
    searches.emplace(reference, Entry{std::move(search), made++});
    return reference;
}

SDFindFile* FindFileTable::find(uint32_t reference) const {
    const auto it = searches.find(reference);
    return it != searches.end() ? it->second.search.get() : nullptr;
}

void FindFileTable::release(uint32_t reference) {
    searches.erase(reference);
}

void FindFileTable::releaseAll() {
    searches.clear();
}

std::vector<FindFileTable::Saved> FindFileTable::describe() const {
    std::vector<Saved> out;
    for (const auto& [reference, entry] : searches) {
        out.push_back({reference, entry.made, entry.search->getPath(), entry.search->getAttrib(),
                       entry.search->getSteps()});
    }
    return out;
}
