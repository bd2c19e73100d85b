/*
 * Turns the register block into readable text and passes it through a serializer; one routine both
 * saves and loads, so the field order is the state's layout.
 */
#include "base/register.h"

#include "base/serializer.h"

#include <cstdio>

void Register::toString(char* buffer) const {
    // Bit 7 is VX and bit 0 is ZF: psw 0x41 prints cx:1 and zf:1, the rest 0.
    auto bit = [this](int n) { return (psw >> n) & 1; };
    // Six digits is a minimum width, so a pc of 0x1000000 prints all seven.
    std::snprintf(buffer, textSize,
                  "d0:0x%06lx, d1:0x%06lx, d2:0x%06lx, d3:0x%06lx\n"
                  "a0:0x%06lx, a1:0x%06lx, a2:0x%06lx, a3:0x%06lx\n"
                  "pc:0x%06lx \n"
                  "mdr:0x%04x, psw:0x%04x\n"
                  "vx:%d cx:%d nx:%d zx:%d vf:%d cf:%d nf:%d zf:%d\n",
                  static_cast<unsigned long>(d0), static_cast<unsigned long>(d1),
                  static_cast<unsigned long>(d2), static_cast<unsigned long>(d3),
                  static_cast<unsigned long>(a0), static_cast<unsigned long>(a1),
                  static_cast<unsigned long>(a2), static_cast<unsigned long>(a3),
                  static_cast<unsigned long>(pc), static_cast<unsigned>(mdr),
                  static_cast<unsigned>(psw), bit(7), bit(6), bit(5), bit(4), bit(3), bit(2),
                  bit(1), bit(0));
}

void Register::serialize(Serializer& s) {
    for (uint32_t* r : {&d0, &d1, &d2, &d3, &a0, &a1, &a2, &a3}) {
        s.integer(*r);
        // Tested after the transfer because a load knows the value only then; registers already
        // read stay overwritten when this throws.
        if (*r > 0xFFFFFF) {
            throw StateException("a register beyond 24 bits");
        }
    }
    // No range check: pc may pass 0xFFFFFF.
    s.integer(pc);
    s.integer(mdr);
    s.integer(psw);
}
