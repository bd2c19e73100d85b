/*
 * Supplies LcdBlRvMgr with Reverse objects, built either from a given rectangle or with all
 * coordinates 0.
 */
#include "lcd/reversemgr.h"

#include "lcd/reverse.h"

int ReverseMgr::add(int x1, int y1, int x2, int y2) {
    return LcdBlRvMgr::add(std::make_unique<Reverse>(x1, y1, x2, y2));
}

std::unique_ptr<LcdBlRv> ReverseMgr::makeRegion() const {
    return std::make_unique<Reverse>(0, 0, 0, 0);
}
