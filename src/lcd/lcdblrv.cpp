#include "lcd/lcdblrv.h"

#include <cstdlib>

// The region runs right and down from the first corner whatever the order of the corners.
LcdBlRv::LcdBlRv(int x1, int y1, int x2, int y2)
    : x(x1), y(y1), width(std::abs(x1 - x2) + 1), height(std::abs(y1 - y2) + 1) {}
