/*
 * Keeps regions by number and links them to the display through the region table. A region's dots
 * are entered once, under its slot; after that proceed changes only the value of the slot, so a
 * blink does not touch the dots again. Removing a region gives its dots back to asDrawn.
 */
#include "lcd/lcdblrvmgr.h"

#include "base/serializer.h"

#include "lcd/blrvtable.h"

LcdBlRvMgr::LcdBlRvMgr(BlRvTable& table, int firstSlot) : table(table), firstSlot(firstSlot) {}

LcdBlRvMgr::~LcdBlRvMgr() {
    // Writes to the table, which therefore has to outlive the manager.
    closeAll();
}

int LcdBlRvMgr::add(std::unique_ptr<LcdBlRv> region) {
    const int number = findFreeNo();
    if (number == noFreeNumber) {
        return noFreeNumber;
    }
    // The slot gets its value before any dot refers to it, so the dots do not take on what an
    // earlier region left there.
    table.setValue(slotOf(number), region->getPixelState());
    // Has to come before the move, which empties region.
    updatePixelStatus(region.get(), slotOf(number));
    regions[number] = std::move(region);
    return number;
}

int LcdBlRvMgr::findFreeNo() const {
    // Numbers are used again: with 0, 1 and 3 taken, the result is 2.
    for (int number = 0; number < maxRegions; ++number) {
        if (regions.find(number) == regions.end()) {
            return number;
        }
    }
    return noFreeNumber;
}

int LcdBlRvMgr::setState(int number, int state) {
    const auto it = regions.find(number);
    if (it == regions.end()) {
        return -1;
    }
    it->second->setState(state);
    return 0;
}

int LcdBlRvMgr::del(int number) {
    const auto it = regions.find(number);
    if (it == regions.end()) {
        return -1;
    }
    // Needs the rectangle, so it comes before the erase that destroys the region.
    updatePixelStatus(it->second.get(), BlRvTable::asDrawn);
    regions.erase(it);
    return 0;
}

void LcdBlRvMgr::proceed() {
    for (auto& [number, region] : regions) {
        if (region->getState() != 0) {
            // A region stopped in its dark or inverted phase would otherwise stay that way.
            region->pixel_on();
        } else {
            region->proceed();
        }
        table.setValue(slotOf(number), region->getPixelState());
    }
}

void LcdBlRvMgr::closeAll() {
    for (auto& [number, region] : regions) {
        updatePixelStatus(region.get(), BlRvTable::asDrawn);
    }
    regions.clear();
}

void LcdBlRvMgr::updatePixelStatus(const LcdBlRv* region, uint8_t slot) {
    table.fill(region->getX(), region->getY(), region->getWidth(), region->getHeight(), slot);
}

const LcdBlRv* LcdBlRvMgr::getRegion(int number) const {
    const auto it = regions.find(number);
    return it == regions.end() ? nullptr : it->second.get();
}

void LcdBlRvMgr::serialize(Serializer& s) {
    auto count = static_cast<uint32_t>(regions.size());
    s.integer(count);
    if (s.isSaving()) {
        for (auto& [number, region] : regions) {
            auto n = static_cast<int32_t>(number);
            s.integer(n);
            region->serialize(s);
        }
        return;
    }
    if (count > maxRegions) {
        throw StateException("more regions than a display has");
    }
    // Filled apart and moved in at the end, so an exception on the way leaves the present regions
    // as they were.
    std::map<int, std::unique_ptr<LcdBlRv>> loaded;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t n = 0;
        s.integer(n);
        std::unique_ptr<LcdBlRv> region = makeRegion();
        region->serialize(s);
        // try_emplace reports false for a number already loaded.
        if (n < 0 || n >= maxRegions || !loaded.try_emplace(n, std::move(region)).second) {
            throw StateException("a region number that is none or twice");
        }
    }
    regions = std::move(loaded);
}
