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

// However a3 reaches the watch's value, arriving at the watch's pc ends the run: also by
// falling through to it, and by a jump after a3 got there; the threaded and the
// per-instruction loop agree.
TEST_F(ReturnWatch, EndsAtTheWatchHoweverItIsReached) {
    const struct {
        const char* what;
        const char* source; // the watch is at label w, with a3 = 0x7000
        uint32_t watch;     // w's offset from org
        uint64_t count;     // instructions until the watch; 0: never reached
    } cases[] = {
        {"a3 popped, then falling through", "add 4,a3\n nop\n nop\nw: nop\n bra w", 4, 3},
        {"a3 loaded, then falling through", "mov 0x7000,a3\n nop\nw: nop\n bra w", 4, 2},
        {"a3 popped, then a jump", "add 4,a3\n jmp w\n nop\nw: nop\n bra w", 6, 2},
        {"a3 back below the watch", "add 4,a3\n add -4,a3\nw: nop\n bra w", 4, 0},
    };
    for (const auto& c : cases) {
        for (const bool timerOn : {false, true}) {
            SetUp();
            load(c.source);
            cpu->setReturnWatch(org + c.watch, 0x7000);
            cpu->setEnableCpuTimer(timerOn);
            const Outcome o = spend(false, 400, 0, 0);
            if (c.count == 0) {
                EXPECT_LE(o.cycles, 0) << c.what;
                EXPECT_GT(o.count, 50u) << c.what;
            } else {
                EXPECT_EQ(cpu->registers.pc, org + c.watch) << c.what;
                EXPECT_EQ(cpu->registers.a3, 0x7000u) << c.what;
                EXPECT_EQ(o.count, c.count) << c.what << (timerOn ? " (timer)" : "");
                EXPECT_GT(o.cycles, 300) << c.what;
            }
        }
    }
}

} // namespace
