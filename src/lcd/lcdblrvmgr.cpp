#include "lcd/lcdblrvmgr.h"

#include "lcd/cmlcdpix.h"

#include <algorithm>

const BlinkReversePixelValue* LcdBlRvMgr::pixel_status[320 * 240];

LcdBlRvMgr::LcdBlRvMgr() {
    std::fill(std::begin(pixel_status), std::end(pixel_status), nullptr);
}

LcdBlRvMgr::~LcdBlRvMgr() {
    closeAll();
}

int LcdBlRvMgr::add(std::unique_ptr<LcdBlRv> region) {
    const int number = findFreeNo();
    if (number == noFreeNumber) {
        return noFreeNumber;
    }
    updatePixelStatus(region.get(), region->getPixelSatatePointer());
    regions[number] = std::move(region);
    return number;
}

int LcdBlRvMgr::findFreeNo() const {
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
    updatePixelStatus(it->second.get(), nullptr);
    regions.erase(it);
    return 0;
}

void LcdBlRvMgr::proceed() {
    for (auto& [number, region] : regions) {
        if (region->getState() != 0) {
            region->pixel_on();
        } else {
            region->proceed();
        }
    }
}

void LcdBlRvMgr::closeAll() {
    for (auto& [number, region] : regions) {
        updatePixelStatus(region.get(), nullptr);
    }
    regions.clear();
}

void LcdBlRvMgr::updatePixelStatus(const LcdBlRv* region, const BlinkReversePixelValue* value) {
    // Only the part on the virtual screen has entries.
    const int x0 = std::max(region->getX(), 0);
    const int y0 = std::max(region->getY(), 0);
    const long x1 = std::min<long>(static_cast<long>(region->getX()) + region->getWidth(),
                                   CMLcdPix::screenWidth);
    const long y1 = std::min<long>(static_cast<long>(region->getY()) + region->getHeight(),
                                   CMLcdPix::screenHeight);
    for (long y = y0; y < y1; ++y) {
        for (long x = x0; x < x1; ++x) {
            pixel_status[y * CMLcdPix::screenWidth + x] = value;
        }
    }
}

int LcdBlRvMgr::getPixelStatus(int x, int y) {
    if (static_cast<unsigned>(x) >= CMLcdPix::screenWidth ||
        static_cast<unsigned>(y) >= CMLcdPix::screenHeight) {
        return PixelOn;
    }
    const BlinkReversePixelValue* entry = pixel_status[y * CMLcdPix::screenWidth + x];
    return entry ? *entry : PixelOn;
}

const LcdBlRv* LcdBlRvMgr::getRegion(int number) const {
    const auto it = regions.find(number);
    return it == regions.end() ? nullptr : it->second.get();
}
