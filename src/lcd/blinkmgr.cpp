/*
 * Creates Blink regions for the base manager, either with given attributes or zeroed.
 */
#include "lcd/blinkmgr.h"

#include "lcd/blink.h"

int BlinkMgr::add(int x1, int y1, int x2, int y2, int attribute) {
    return LcdBlRvMgr::add(std::make_unique<Blink>(x1, y1, x2, y2, attribute));
}

std::unique_ptr<LcdBlRv> BlinkMgr::makeRegion() const {
    return std::make_unique<Blink>(0, 0, 0, 0, 0);
}
