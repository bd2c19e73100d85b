#pragma once

#include "lcd/lcdblrv.h"

// A reversed region: inverted from creation to end.
class Reverse : public LcdBlRv {
public:
    Reverse(int x1, int y1, int x2, int y2);

    int proceed() override { return 0; }
};
