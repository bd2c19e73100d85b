#pragma once

#include "lcd/lcdblrv.h"

// A blinking region. The attribute byte gives the kind (bits 4-5: 1 by reversal, 2 by blanking,
// others no visible blinking) and the speed (bits 6-7).
class Blink : public LcdBlRv {
public:
    // Frames per phase by speed; speeds 0 and 3 swap at every phase change.
    static const unsigned char blink_count_reset[4];

    Blink(int x1, int y1, int x2, int y2, int attribute);

    int proceed() override;
    // Adds the phase, the kind, the speed and the frames left of the phase.
    void serialize(Serializer& s) override;

private:
    int phase = 1;
    int kind;
    int speed;
    int counter;
};
