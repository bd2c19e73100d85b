/*
 * Checks the calendar cells and the countdown timer from a program's side. Small code snippets in
 * device RAM make the system calls, and the pinned clock moves only when a test advances it.
 * Moving the clock changes nothing by itself: the cells follow at the next interrupt call.
 */
#include "support/machinefixture.h"
#include "tavsys/systimer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The clock cells as programs see them: started and stopped through tavsys, stepped by the
// machine's ticks, read back through the BIOS.
class ClockCells : public MachineFixture {
public:
    void SetUp() override {
        MachineFixture::SetUp();
        load("jsr (a0)\n nop");
        // The BIOS entry takes the called register's old value off the stack, so the snippet
        // pushes a2 before loading the address into it. That makes four instructions up to and
        // including the call.
        load("add -4,a3\n mov a2,(0,a3)\n mov 0x80200,a2\n jsr (a2)\n nop", 0x8100);
        startMain(org);
    }
    void tavsys(uint32_t number) {
        run(
            org, [&](Register& r) { r.a0 = number; }, 1);
    }
    void bios(uint32_t function) {
        run(
            0x8100, [&](Register& r) { r.d0 = function; }, 4);
    }
    template <typename Set> void run(uint32_t at, Set set, int instructions) {
        regs().pc = at;
        regs().a3 = 0x7000;
        set(regs());
        Cpu& cpu = taviko->getMainThread()->getCpu();
        for (int i = 0; i < instructions; ++i) {
            cpu.cycles = 1000;
            cpu.emulate();
        }
    }
    std::vector<unsigned> fields() {
        std::vector<unsigned> f;
        for (int i = 0; i < 7; ++i) {
            // Seven 16-bit cells from 0x390 to 0x39C: year, month, day, weekday, hour, minute,
            // second.
            f.push_back(ram16(0x390 + 2 * i));
        }
        return f;
    }
};

TEST_F(ClockCells, CalendarFieldsFollowTheOneHertzTick) {
    EXPECT_EQ(fields(), (std::vector<unsigned>{2024, 3, 5, 2, 7, 8, 9}));
    clock->advance(16 * 3600 + 51 * 60 + 50); // 23:59:59
    taviko->interrupt1Hz();
    EXPECT_EQ(fields(), (std::vector<unsigned>{2024, 3, 5, 2, 23, 59, 59}));
    bios(0x11A);
    // The BIOS answers in BCD, so 23 hours read as 0x23, while the cells hold plain numbers.
    EXPECT_EQ(regs().d2, 0x23u);
    EXPECT_EQ(regs().d3, 0x59u);
    EXPECT_EQ(regs().a1, 0x59u);
    clock->advance(1);
    // Between ticks the BIOS answers from the last update.
    bios(0x31A);
    EXPECT_EQ(regs().a1, 0x05u);
    taviko->interrupt1Hz();
    bios(0x31A);
    EXPECT_EQ(regs().d2, 0x2024u);
    EXPECT_EQ(regs().d3, 0x03u);
    EXPECT_EQ(regs().a1, 0x06u);
    EXPECT_EQ(fields(), (std::vector<unsigned>{2024, 3, 6, 3, 0, 0, 0}));
}

TEST_F(ClockCells, OnceASecondEventWhenEnabled) {
    taviko->interrupt1Hz();
    EXPECT_EQ(keys().count(), 0);
    // Enables the event; the next tick then sets the same bit in 0x344, and the key input call
    // returns 0x8000 for it.
    mem().write32(0x340, 0x40000);
    taviko->interrupt1Hz();
    EXPECT_EQ(mem().read32(0x344), 0x40000u);
    tavsys(0x100);
    EXPECT_EQ(regs().d0, 0x8000u);
}

TEST_F(ClockCells, CountdownStartedAndStoppedThroughTavsys) {
    SysTimer& timer = *taviko->getSysTimer();
    timer.writeMin(1);
    timer.writeSec(0);
    timer.writeCo(0);
    taviko->interrupt4Hz();
    EXPECT_EQ(timer.readMin(), 1) << "stopped until started";
    tavsys(0x125);
    EXPECT_EQ(ram16(0xA08), 2u);
    taviko->interrupt4Hz();
    EXPECT_EQ(timer.readMin(), 0);
    EXPECT_EQ(timer.readSec(), 59);
    tavsys(0x126);
    EXPECT_EQ(ram16(0xA08), 1u);
    // Eight ticks would take two seconds off a running countdown; a stopped one keeps its 59
    // seconds.
    for (int i = 0; i < 8; ++i) {
        taviko->interrupt4Hz();
    }
    EXPECT_EQ(timer.readSec(), 59);
    EXPECT_EQ(timer.readCo(), 3);
}

} // namespace
