/*
 * Assembles fibonacci.s, runs it on a Cpu of its own instead of the fixture's, and checks two
 * results in registers and two entries of a table in RAM.
 */
#include "cpufixture.h"

namespace {

class Fibonacci : public CpuFixture {};

// A small computing program runs to its final return, as the main thread would see it end.
TEST_F(Fibonacci, ComputesAndReturns) {
    Assembler as;
    ASSERT_TRUE(as.assembleFile(std::string(VELMO_SOURCE_DIR) + "/tests/cpu/fibonacci.s"));
    std::memcpy(ram() + as.origin(), as.image().data(), as.image().size());
    int64_t start = 0, table = 0;
    ASSERT_TRUE(as.symbol("start", &start));
    ASSERT_TRUE(as.symbol("fib_table", &table));
    Cpu main(static_cast<unsigned long>(start), 0x120000, nullptr, &memory);
    main.cycles = 1'000'000;
    int instructions = 0;
    // pc equals start before the first instruction too, but a3 is then 0x11FFFC; popping the
    // return address brings it back to 0x120000.
    while (!(main.registers.pc == start && main.registers.a3 == 0x120000) &&
           instructions < 100000) {
        main.emulate();
        ++instructions;
    }
    EXPECT_EQ(main.registers.d0, 338350u);
    EXPECT_EQ(main.registers.d1, 46368u);
    EXPECT_EQ(ram24(static_cast<uint32_t>(table)), 1u);
    EXPECT_EQ(ram24(static_cast<uint32_t>(table) + 4 * 9), 55u);
    EXPECT_GT(main.cycles, 0);
}

} // namespace
