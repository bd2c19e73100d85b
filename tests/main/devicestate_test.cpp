/*
 * Checks that two devices in one process share nothing: RAM, options, blink regions and on-chip
 * timers. Each test builds a pair, gives both the same work with one difference, and compares what
 * each ends up with. The CPU tests go through Runner, which loads an assembled program into one
 * device's memory and runs it for a cycle budget. Options have to be set before the Runner or
 * display that uses them is built.
 */
#include "main/devicestate.h"

#include "base/throwable.h"
#include "cpu/cpu.h"
#include "isa/assembler.h"
#include "lcd/blinkmgr.h"
#include "lcd/cmlcd.h"
#include "lcd/fakelcd.h"
#include "memory/memorycpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

// A CPU over one device's state, running an assembled program from 0x8000.
struct Runner {
    // The odd-access setting is taken from the device's options here, at construction. The program
    // is copied into the device's own memory, and the CPU works on that memory and on that
    // device's timer.
    explicit Runner(DeviceState& device, const std::string& source)
        : memory(device.getMemory(), nullptr, nullptr, nullptr,
                 device.getOption().get_warn_odd_access()) {
        Assembler as;
        // EXPECT rather than ASSERT, since ASSERT returns from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(as.assembleText(".org 0x8000\n" + source + "\n"));
        std::memcpy(device.getMemory().data() + as.origin(), as.image().data(), as.image().size());
        cpu = std::make_unique<Cpu>(0x8000, 0x7000, nullptr, &memory, &device.getCpuTimer());
    }
    // Spends the budget; true when the program faulted.
    bool run(int budget) {
        cpu->cycles = budget;
        try {
            cpu->run();
            return false;
        } catch (const TavikoException&) {
            return true;
        }
    }

    // Declared before cpu, which holds a pointer to it, so it is built first and destroyed last.
    MemoryForCpu memory;
    std::unique_ptr<Cpu> cpu;
};

TEST(TwoMachines, EachProgramSeesItsOwnDeviceRam) {
    DeviceState first;
    DeviceState second;
    const char* program = R"(
        mov 0x2000,a0
loop:   mov (a0),d1
        add d0,d1
        mov d1,(a0)
        bra loop)";
    Runner a(first, std::string("mov 1,d0\n") + program);
    Runner b(second, std::string("mov 3,d0\n") + program);
    // Side by side on two threads, as two machines of one process would run.
    std::thread ta([&] { a.run(100000); });
    std::thread tb([&] { b.run(100000); });
    ta.join();
    tb.join();
    const auto at = [](DeviceState& d) { return d.getSystemAddress()->memory->read16_u(0x2000); };
    const unsigned long counted = at(first); // a 16-bit counter
    EXPECT_GT(counted, 0u);
    // Both loops make the same number of rounds, one adding 1 and the other 3. The mask allows for
    // the 16-bit wrap: 25000 rounds would give 25000 and 75000 - 65536 = 9464.
    EXPECT_EQ(at(second), (counted * 3) & 0xFFFF); // same address, own bytes, same rounds
    EXPECT_EQ(a.cpu->getInstructionCount(), b.cpu->getInstructionCount());
    first.getMemory().data()[0x2000] = 0x5A;
    EXPECT_NE(second.getMemory().data()[0x2000], 0x5A);
}

TEST(TwoMachines, SettingsOfOneDoNotReachTheOther) {
    FakeMachine strict;
    FakeMachine lax;
    strict.options().set_warn_odd_access(true);
    strict.options().set_expansion(3);
    EXPECT_FALSE(lax.getOption().get_warn_odd_access());
    // The store goes to the odd address 0x2001; the endless loop after it uses up the budget if
    // the store is let through.
    const char* oddStore = "mov 0x2001,a0\n mov d0,(a0)\n loop: bra loop";
    Runner a(*strict.device, oddStore);
    Runner b(*lax.device, oddStore);
    EXPECT_TRUE(a.run(100));
    // Without the option the same store is no fault, and run returns when its 100 cycles are
    // spent.
    EXPECT_FALSE(b.run(100));
    CMLcd strictLcd(&strict);
    CMLcd laxLcd(&lax);
    EXPECT_EQ(strictLcd.getExpansion(), 3);
    EXPECT_EQ(laxLcd.getExpansion(), 2);
}

TEST(TwoMachines, ABlinkRegionOfOneDisplayIsNotInTheOther) {
    FakeMachine one;
    FakeMachine other;
    for (FakeMachine* m : {&one, &other}) {
        m->options().set_anti_alias(false);
        m->options().set_after_image(false); // levels follow at once
    }
    CMLcd oneLcd(&one);
    CMLcd otherLcd(&other);
    ASSERT_EQ(oneLcd.getBlinkMgr()->add(0, 0, 9, 9, 0x50), 0); // inverted from frame 32
    ASSERT_EQ(otherLcd.getBlinkMgr()->add(20, 20, 29, 29, 0x50), 0);
    // 40 frames go past frame 32, where the regions turn inverted.
    for (int frame = 0; frame < 40; ++frame) {
        oneLcd.updatePixel();
        otherLcd.updatePixel();
    }
    EXPECT_EQ(oneLcd.getBlRvTable().getPixelStatus(5, 5), PixelInvert);
    EXPECT_EQ(otherLcd.getBlRvTable().getPixelStatus(5, 5), PixelOn);
    EXPECT_EQ(otherLcd.getBlRvTable().getPixelStatus(25, 25), PixelInvert);
    EXPECT_EQ(oneLcd.getBlRvTable().getPixelStatus(25, 25), PixelOn);
    // The shown levels follow each display's own regions.
    const auto level = [](const CMLcd& lcd, int x, int y) { // dot (x, y) at expansion 2
        // At expansion 2 each dot covers 2 by 2 pixels, so dot (5, 5) is read at pixel (10, 10).
        return *lcd.getCMLcdFunc()->getCMLcdPix()->getPixelArray(2 * x, 2 * y);
    };
    EXPECT_EQ(level(oneLcd, 5, 5), 255);
    EXPECT_EQ(level(otherLcd, 5, 5), 0);
    EXPECT_EQ(level(otherLcd, 25, 25), 255);
}

TEST(TwoMachines, OnChipTimersCountApart) {
    DeviceState first;
    DeviceState second;
    // Only the first timer is enabled. Both RAMs get the same timer registers below, so the second
    // count stays at 100 purely because its own timer is off.
    first.getCpuTimer().setEnabled(true);
    Runner a(first, "loop: bra loop");
    Runner b(second, "loop: bra loop");
    for (DeviceState* d : {&first, &second}) {
        unsigned char* ram = d->getMemory().data();
        ram[CpuTimer::modeAddress] = 0x80; // timer 0 counting
        ram[CpuTimer::baseAddress] = 200;
        ram[CpuTimer::countAddress] = 100;
    }
    a.run(101); // an odd number of cycles leaves a half tick behind
    b.run(101);
    EXPECT_NE(first.getMemory().data()[CpuTimer::countAddress], 100);
    EXPECT_EQ(second.getMemory().data()[CpuTimer::countAddress], 100);
    EXPECT_FALSE(second.getCpuTimer().getHalfTick());
}

} // namespace
