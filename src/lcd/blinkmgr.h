#pragma once

#include "lcd/lcdblrvmgr.h"

// The manager of blinking regions.
class BlinkMgr : public LcdBlRvMgr {
public:
    static constexpr int firstSlot = 1;
    explicit BlinkMgr(BlRvTable& table) : LcdBlRvMgr(table, firstSlot) {}

    // The region number, or 0xFFFF when all 16 are in use.
    int add(int x1, int y1, int x2, int y2, int attribute);

protected:
    std::unique_ptr<LcdBlRv> makeRegion() const override;
};
