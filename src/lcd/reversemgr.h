#pragma once

#include "lcd/lcdblrvmgr.h"

// The manager of reversed regions.
class ReverseMgr : public LcdBlRvMgr {
public:
    // The region number, or 0xFFFF when all 16 are in use.
    int add(int x1, int y1, int x2, int y2);
};
