/*
 * Advances timer registers held in device RAM by a whole batch of cycles, using division instead
 * of counting one by one. Two prescalers count cycles directly; the first timer counts every
 * second cycle, and its underflows step the second one, so it must be updated first.
 */
#include "cpu/cputimer.h"

void CpuTimer::advance(unsigned char* ram, int elapsed) {
    if (elapsed <= 0) {
        return; // a service may have raised the budget; time does not run backwards
    }
    unsigned char* tm_count = ram + countAddress;
    const unsigned char* tm_base = ram + baseAddress;
    const unsigned char* tm_mode = ram + modeAddress;
    unsigned char* ps_count = tm_count + prescalerOffset;
    const unsigned char* ps_base = tm_base + prescalerOffset;
    const unsigned char* ps_mode = tm_mode + prescalerOffset;
    const auto e = static_cast<unsigned>(elapsed);
    // A base of 0 would divide by zero: such a unit stands still.
    for (int p = 0; p < 2; ++p) {
        const unsigned base = ps_base[p];
        if ((ps_mode[4 * p] & 0x80) == 0 || base == 0) {
            continue;
        }
        const unsigned rest = e % base;
        const unsigned count = ps_count[p];
        // A count that lands on zero reloads at once: base 10, count 5, 25 cycles leave 10.
        ps_count[p] =
            static_cast<unsigned char>(count > rest ? count - rest : base - (rest - count));
    }
    unsigned underflows = 0;
    if ((tm_mode[0] & 0x83) == 0x80) {
        unsigned ticks = e / 2;
        if (e & 1) {
            // Odd cycles pair up across calls: starting without a half tick, two calls of 3 cycles
            // give 1 and then 2 ticks.
            if (halfTick) {
                ++ticks;
                halfTick = false;
            } else {
                halfTick = true;
            }
        }
        const unsigned base = tm_base[0];
        if (base != 0) {
            underflows = ticks / base;
            const unsigned rest = ticks % base;
            unsigned count = tm_count[0];
            if (count >= rest) {
                count -= rest;
            } else {
                // The remainder passes zero once more: base 10, count 3, 25 ticks give 3
                // underflows and leave 8.
                ++underflows;
                count = base - (rest - count);
            }
            tm_count[0] = static_cast<unsigned char>(count);
        }
    }
    if ((tm_mode[4] & 0x83) == 0x81 && underflows > 0 && tm_base[1] != 0) {
        const unsigned base = tm_base[1];
        const unsigned rest = underflows % base;
        const unsigned count = tm_count[1];
        tm_count[1] =
            static_cast<unsigned char>(count >= rest ? count - rest : base - (rest - count));
    }
}
