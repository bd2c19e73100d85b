#include "cpu/cpufixture.h"

namespace {

// run() ends after the instruction that leaves pc and a3 at the watch, with the budget left,
// as a thread stepping one instruction at a time would see it.
class ReturnWatch : public CpuFixture {};

TEST_F(ReturnWatch, EndsAtTheReturnOnlyWithTheStackBalanced) {
    // A loop that counts down, then the return to the start with the stack balanced.
    for (const bool timerOn : {false, true}) {
        SetUp();
        load("mov 3,d0\nl: add -1,d0\n bne l\n nop\n rts");
        cpu->setReturnWatch(org, 0x7000);
        cpu->setEnableCpuTimer(timerOn); // the per-instruction path
        const Outcome o = spend(false, 1000, 0, 0);
        EXPECT_EQ(cpu->registers.pc, org);
        EXPECT_EQ(cpu->registers.a3, 0x7000u);
        EXPECT_EQ(o.count, 9u) << "mov, 3 x (add, bne), nop, rts";
        EXPECT_GT(o.cycles, 900);
    }
}

TEST_F(ReturnWatch, PassingTheStartWithTheReturnAddressPushedGoesOn) {
    load("l: add 1,d0\n bra l");
    cpu->setReturnWatch(org, 0x7000); // a3 is 0x6FFC in the loop
    const Outcome o = spend(false, 500, 0, 0);
    EXPECT_LE(o.cycles, 0);
    EXPECT_GT(cpu->registers.d0, 50u);
}

} // namespace
