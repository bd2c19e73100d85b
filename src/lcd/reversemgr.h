#pragma once

#include "lcd/lcdblrvmgr.h"

// The manager of reversed regions.
class ReverseMgr : public LcdBlRvMgr {
public:
    static constexpr int firstSlot = 17;
    explicit ReverseMgr(BlRvTable& table) : LcdBlRvMgr(table, firstSlot) {}

    // The region number, or 0xFFFF when all 16 are in use.
    int add(int x1, int y1, int x2, int y2);

protected:
    std::unique_ptr<LcdBlRv> makeRegion() const override;
};
