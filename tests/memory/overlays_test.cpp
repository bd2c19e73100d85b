#include "lcd/cmlcd.h"
#include "lcd/fakelcd.h"
#include "lcd/internalfont.h"
#include "lcd/port.h"
#include "memory/memorycpu.h"
#include "memory/rommmp.h"
#include "memory/tavaddress.h"

#include <gtest/gtest.h>

// The three overlays in the CPU's view: each answers only its own area; RAM answers the rest.
TEST(Overlays, EachAreaAnswersInTheCpuView) {
    FakeLcd host;
    FakeMachine machine;
    machine.sdlcd = &host;
    CMLcd lcd(&machine);
    MemoryForCpu cpu(machine.ram(), std::make_unique<Port>(&lcd, &machine),
                     std::make_unique<InternalFont>(&machine), std::make_unique<RomMmp>());
    machine.ram().data()[0x14] = 0x99;
    machine.ram().data()[0x11FFFF] = 0x42;
    cpu.write8(0x10, 0xB0);
    cpu.write8(0x14, 0xFF);
    EXPECT_EQ(lcd.getCMLcdFunc()->getPoint(0, 7), 1);
    EXPECT_EQ(machine.ram().data()[0x14], 0x99);
    EXPECT_EQ(cpu.read8_0e(0x20018C), 0x41u); // font: fake 'A'
    EXPECT_EQ(cpu.read16_0e(0x25CC30), 13u);  // ROM: first image's width
    EXPECT_EQ(cpu.read8_0e(0x11FFFF), 0x42u); // RAM
    for (unsigned long nothing : {0x120000UL, 0x1FFFFFUL, 0x234000UL, 0x25CC2FUL, 0x265723UL}) {
        EXPECT_EQ(cpu.read24(nothing), 0u) << std::hex << nothing;
    }
}
