/*
 * Builds a Cpu directly and looks at what its constructor leaves behind: the registers, the return
 * address on the stack and the ownership of the handler. The fixture's ram and memory outlive the
 * Cpu, which takes memory as a plain pointer, so a test can still read the stack slot after
 * construction has thrown.
 */
#include "cpu/cpu.h"

#include "base/throwable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class DestructionProbe : public SystemCallHandler {
public:
    explicit DestructionProbe(bool* destroyed) : destroyed(destroyed) {}
    ~DestructionProbe() override { *destroyed = true; }
    int execSystemCall(Register*, unsigned long*) override { return 0; }

private:
    bool* destroyed;
};

class CpuConstruction : public ::testing::Test {
protected:
    Memory ram;
    MemoryForCpu memory{ram, nullptr, nullptr, nullptr};
};

TEST_F(CpuConstruction, StartAddressIsTheFirstReturnAddress) {
    memory.setWarnOddAccess(true);
    // Marks the byte above the three that the push writes: the slot runs from 0x8000 - 4 = 0x7FFC
    // up to 0x7FFF.
    ram.data()[0x7FFF] = 0xEE;
    bool destroyed = false;
    {
        Cpu cpu(0x123456, 0x8000, std::make_unique<DestructionProbe>(&destroyed), &memory);
        EXPECT_EQ(cpu.registers.pc, 0x123456u);
        EXPECT_EQ(cpu.registers.a3, 0x7FFCu);
        EXPECT_EQ(memory.read24(0x7FFC), 0x123456u);
        EXPECT_EQ(ram.data()[0x7FFF], 0xEE); // the slot's fourth byte is not written
        for (uint32_t r : {cpu.registers.d0, cpu.registers.d1, cpu.registers.d2, cpu.registers.d3,
                           cpu.registers.a0, cpu.registers.a1, cpu.registers.a2}) {
            EXPECT_EQ(r, 0u);
        }
        EXPECT_EQ(cpu.registers.mdr, 0u);
        EXPECT_EQ(cpu.registers.psw, 0u);
        EXPECT_EQ(cpu.memory, &memory);
        EXPECT_FALSE(destroyed);

        char text[Register::textSize];
        char expected[Register::textSize];
        cpu.convRegsToString(text);
        cpu.registers.toString(expected);
        EXPECT_STREQ(text, expected);
    }
    EXPECT_TRUE(destroyed);
}

TEST_F(CpuConstruction, OddStackFaultsWhenTheCheckIsOn) {
    // 0x8001 - 4 = 0x7FFD is odd, so the push in the constructor throws before it stores a byte.
    // With the check off the same slot is accepted.
    memory.setWarnOddAccess(true);
    try {
        Cpu cpu(0x10000, 0x8001, nullptr, &memory);
        FAIL() << "no fault";
    } catch (const OddAccessException& e) {
        EXPECT_EQ(e.getEffectiveAddress(), 0x7FFDu);
    }
    EXPECT_EQ(memory.read24(0x7FFC), 0u);

    memory.setWarnOddAccess(false);
    Cpu cpu(0x10000, 0x8001, nullptr, &memory);
    EXPECT_EQ(cpu.registers.a3, 0x7FFDu);
    EXPECT_EQ(memory.read24(0x7FFD), 0x10000u);
}

TEST_F(CpuConstruction, WaitChargesComeOffTheBudget) {
    Cpu cpu(0x10000, 0x8000, nullptr, &memory);
    // One byte at 0x8000 costs 1, two bytes at 0x1001D6 cost 4 and three at 0x100000 cost 6, which
    // leaves 89.
    cpu.cycles = 100;
    cpu.decrementCycleForMemoryAccess(0x8000, 1);
    cpu.decrementCycleForMemoryAccess(0x1001D6, 2);
    cpu.decrementCycleForMemoryAccess(0x100000, 3);
    EXPECT_EQ(cpu.cycles, 100 - 1 - 4 - 6);
}

} // namespace
