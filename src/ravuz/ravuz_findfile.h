#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MemoryForInside;

// What a search tells the program about one entry: the dta_t fields from offset 0x16 on.
struct dta_t {
    static constexpr unsigned long referenceOffset = 0x00;
    static constexpr unsigned long timeOffset = 0x16;
    static constexpr unsigned long dateOffset = 0x18;
    static constexpr unsigned long sizeOffset = 0x1A;
    static constexpr unsigned long attribOffset = 0x1E;
    static constexpr unsigned long nameOffset = 0x1F;
    static constexpr std::size_t nameSize = 13; // at most 12 bytes and the terminator
    static constexpr unsigned long size = 0x2C;

    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t fileSize = 0;
    uint8_t attrib = 0;
    char name[nameSize] = {};

    // Writes the entry into the DTA record at address (the reference and the reserved bytes
    // stay); bytes past the end of device RAM are dropped.
    void store(MemoryForInside& memory, unsigned long address) const;
};

// One directory search over a host pattern. The entry it finds goes to getDta(); RAVuz copies
// it into the program's DTA, so a search never holds a pointer into device RAM.
class SDFindFile {
public:
    SDFindFile(const char* path, unsigned char attrib) : path(path), attrib(attrib) {}
    virtual ~SDFindFile() = default;
    SDFindFile(const SDFindFile&) = delete;
    SDFindFile& operator=(const SDFindFile&) = delete;

    // 0 when an entry was written to the DTA, non-zero when there is none.
    virtual int findFirst() = 0;
    virtual int findNext() = 0;

    // findFirst and findNext as the file services call them, counted, so a loaded state can
    // bring a search made again to where it was.
    int first() {
        steps = 1;
        return findFirst();
    }
    int next() {
        ++steps;
        return findNext();
    }
    // Brings a search made again to where a saved one was: count calls of first and next.
    // Once one finds nothing, so does every later one, changing nothing: those are only
    // counted (a state may say four billion).
    void restore(uint32_t count) {
        for (uint32_t step = 0; step < count; ++step) {
            if ((step == 0 ? first() : next()) != 0) {
                steps = count;
                return;
            }
        }
    }
    uint32_t getSteps() const { return steps; }
    const std::string& getPath() const { return path; }
    unsigned char getAttrib() const { return attrib; }

    void setDate(int year, int month, int day);
    void setTime(int hour, int minute, int second);
    const dta_t& getDta() const { return dta; }

protected:
    dta_t dta;
    std::string path;     // the host pattern
    unsigned char attrib; // 0x10: directories too

private:
    uint32_t steps = 0; // calls of first and next
};

// The machine's live searches, named by the references that programs find in their DTAs. A
// reference that names no live search is refused, never followed.
class FindFileTable {
public:
    // Live searches kept at most; a new one beyond this releases the oldest.
    static constexpr std::size_t maxSearches = 64;

    // A new non-zero reference for search.
    uint32_t add(std::unique_ptr<SDFindFile> search);
    // The search of reference, or null.
    SDFindFile* find(uint32_t reference) const;
    void release(uint32_t reference);
    // Every search (the program ended or another is loaded).
    void releaseAll();
    std::size_t size() const { return searches.size(); }

    // A live search as a state keeps it.
    struct Saved {
        uint32_t reference = 0;
        uint64_t made = 0;
        std::string path;
        unsigned char attrib = 0;
        uint32_t steps = 0;
    };
    std::vector<Saved> describe() const;
    uint32_t getNext() const { return next; }
    uint64_t getMade() const { return made; }
    // A loaded state's table: its counters, then each search under its reference.
    void setCounters(uint32_t nextReference, uint64_t madeCount) {
        next = nextReference;
        made = madeCount;
    }
    void put(uint32_t reference, uint64_t madeAt, std::unique_ptr<SDFindFile> search) {
        searches[reference] = Entry{std::move(search), madeAt};
    }

private:
    struct Entry {
        std::unique_ptr<SDFindFile> search;
        uint64_t made; // order of creation
    };
    std::map<uint32_t, Entry> searches;
    uint32_t next = 1;
    uint64_t made = 0;
};
