/*
 * Steps a blinking region through its two phases, one proceed() call at a time, and saves where it
 * stands.
 */
#include "lcd/blink.h"

#include "base/serializer.h"

const unsigned char Blink::blink_count_reset[4] = {32, 32, 16, 96};

// counter is set from speed, so speed must stay declared before it. Attribute 0xD0 gives kind 1,
// speed 3 and a counter of 96.
Blink::Blink(int x1, int y1, int x2, int y2, int attribute)
    : LcdBlRv(x1, y1, x2, y2), kind((attribute >> 4) & 3), speed((attribute >> 6) & 3),
      counter(blink_count_reset[speed]) {}

int Blink::proceed() {
    if (--counter <= 0) {
        // Makes the phases uneven: 96 calls in one, 32 in the other.
        if (speed == 0 || speed == 3) {
            speed = 3 - speed;
        }
        counter = blink_count_reset[speed];
        phase ^= 1;
    }
    if (kind == 1) {
        if (phase == 0) {
            invert();
        } else {
            pixel_on();
        }
    } else if (kind == 2) {
        if (phase == 1) {
            off();
        } else {
            pixel_on();
        }
    }
    return 0;
}

void Blink::serialize(Serializer& s) {
    LcdBlRv::serialize(s);
    s.integer(phase);
    s.integer(kind);
    s.integer(speed);
    s.integer(counter);
    if (phase < 0 || phase > 1 || speed < 0 || speed > 3) {
        throw StateException("a blinking phase or speed that is none");
    }
}
