/*
 * Finds a glyph by binary search over fixed-size entries, which must stay sorted by code.
 */
#include "memory/romgaiji.h"

RomGaiji::RomGaiji() : count(entries) {}

const unsigned char* RomGaiji::getGaijiData(unsigned short code) const {
    int lo = 0;
    // The range is half-open: with 100 entries the first probe is entry 50, at byte 1400.
    int hi = count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const unsigned char* entry = &gaijidata[mid * entrySize];
        const unsigned short at = static_cast<unsigned short>(entry[0] | entry[1] << 8);
        if (at == code) {
            // Skips the two code bytes.
            return entry + 2;
        }
        if (at < code) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return nullptr;
}
