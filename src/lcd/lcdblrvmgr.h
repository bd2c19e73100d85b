#pragma once

#include "lcd/lcdblrv.h"

#include <map>
#include <memory>

// Numbers and owns up to 16 regions and points their dots at their display state.
class LcdBlRvMgr {
public:
    static constexpr int maxRegions = 16;
    static constexpr int noFreeNumber = 0xFFFF;

    // One entry per dot of the virtual screen (index y * 320 + x), shared by every manager: the
    // display state of the region covering the dot, or null for "as drawn".
    static const BlinkReversePixelValue* pixel_status[320 * 240];

    LcdBlRvMgr();
    virtual ~LcdBlRvMgr();
    LcdBlRvMgr(const LcdBlRvMgr&) = delete;
    LcdBlRvMgr& operator=(const LcdBlRvMgr&) = delete;

    // Enters the region under the smallest free number; 0xFFFF (region discarded) when full.
    int add(std::unique_ptr<LcdBlRv> region);
    int findFreeNo() const;
    // 0, or -1 when no region has the number.
    int setState(int number, int state);
    int start(int number) { return setState(number, 0); }
    int stop(int number) { return setState(number, 1); }
    int del(int number);
    // Advances every region in number order; a stopped region is shown as drawn.
    void proceed();
    void closeAll();
    void updatePixelStatus(const LcdBlRv* region, const BlinkReversePixelValue* value);
    static int getPixelStatus(int x, int y);

    const LcdBlRv* getRegion(int number) const;

private:
    std::map<int, std::unique_ptr<LcdBlRv>> regions;
};
