/*
 * Checks what command and data bytes do to the LCD by comparing the dots they leave and the
 * column, row, reverse and read-modify-write state. Some tests go through bus addresses, where
 * 0x10 to 0x13 take commands and 0x14 to 0x17 carry data; others call the LCD port directly. State
 * carries over from step to step inside a test, so the order of writes matters, while gtest builds
 * a new fixture for every test.
 */
#include "lcd/cmlcd.h"
#include "lcd/fakelcd.h"
#include "lcd/port.h"
#include "memory/memorycpu.h"
#include "memory/tavaddress.h"

#include <gtest/gtest.h>

namespace {

class LcdPorts : public ::testing::Test {
protected:
    CMLcdPix* pix() const { return lcd.getCMLcdFunc()->getCMLcdPix(); }
    LcdPort& lcdPort() const { return *port.getLcdPort(); }
    // Column x, rows y..y+7 as a byte, bit 0 at the top.
    int column(int x, int y) const {
        int v = 0;
        for (int b = 0; b < 8; ++b) {
            // Relies on pget giving 0 or 1: dots set in rows y+4 to y+7 alone make 0xF0.
            v |= pix()->pget(x, y + b) << b;
        }
        return v;
    }
    // Must stay first: lcd and port are built from its address, and members are constructed in
    // this order and destroyed in reverse.
    FakeMachine machine;
    CMLcd lcd{&machine};
    Port port{&lcd, &machine};
};

} // namespace

TEST_F(LcdPorts, PageColumnThenData) {
    // 0xB1 picks page 1, so the row is 1 * 8 = 8; 0x14 and 0x02 then set the column's high nibble
    // to 0 and its low nibble to 2.
    ASSERT_TRUE(port.write8(0x10, 0xB1));
    ASSERT_TRUE(port.write8(0x11, 0x14));
    ASSERT_TRUE(port.write8(0x12, 0x02));
    ASSERT_TRUE(port.write8(0x14, 0xFF));
    EXPECT_EQ(column(2, 8), 0xFF);
    EXPECT_EQ(column(2, 0), 0);
    EXPECT_EQ(column(3, 8), 0);
    EXPECT_EQ(lcdPort().getColumn(), 3);
    EXPECT_EQ(lcdPort().getRow(), 8);
}

TEST_F(LcdPorts, ColumnCommands) {
    // The column's high nibble is the first command's low nibble minus 4, modulo 16: 0x1F gives
    // 0xB and 0x10 wraps to 0xC. The second command supplies the low nibble, so {0x1F, 0x05} ends
    // at 0xB5.
    const struct {
        unsigned char commands[2];
        int column;
    } cases[] = {{{0x14, 0x00}, 0x00}, {{0x14, 0x0F}, 0x0F}, {{0x1F, 0x05}, 0xB5},
                 {{0x10, 0x00}, 0xC0}, {{0x13, 0x0F}, 0xFF}, {{0x15, 0x0A}, 0x1A}};
    for (const auto& c : cases) {
        lcdPort().writeLcdCtrlPort(c.commands[0]);
        lcdPort().writeLcdCtrlPort(c.commands[1]);
        EXPECT_EQ(lcdPort().getColumn(), c.column) << std::hex << int(c.commands[0]);
    }
    // Transfers count past 0xFF; the next nibble command keeps only bits 0-7.
    lcdPort().writeLcdCtrlPort(0x13);
    lcdPort().writeLcdCtrlPort(0x0F);
    lcdPort().writeLcdDataPort(0);
    EXPECT_EQ(lcdPort().getColumn(), 0x100);
    lcdPort().writeLcdCtrlPort(0x02);
    EXPECT_EQ(lcdPort().getColumn(), 0x02);
    // Unknown commands change nothing.
    for (int command : {0x20, 0xA5, 0xC0, 0xE1, 0xFF}) {
        lcdPort().writeLcdCtrlPort(static_cast<unsigned char>(command));
    }
    EXPECT_EQ(lcdPort().getColumn(), 0x02);
    EXPECT_EQ(lcdPort().getRow(), 0);
    EXPECT_EQ(lcdPort().getReverse(), 0);
    EXPECT_EQ(lcdPort().getReadModifyWrite(), 0);
}

TEST_F(LcdPorts, InvertedDisplayWritesInvertedDotsAndReadsThemRaw) {
    port.write8(0x10, 0xA7);
    port.write8(0x10, 0xB0);
    port.write8(0x10, 0x14);
    port.write8(0x10, 0x00);
    port.write8(0x15, 0x0F);
    EXPECT_EQ(column(0, 0), 0xF0);
    // The data write moved the column to 1; its high nibble is still 0, so this one command
    // returns to column 0.
    port.write8(0x10, 0x00);
    unsigned char value = 0;
    ASSERT_TRUE(port.read8(0x16, &value));
    EXPECT_EQ(value, 0xF0);
    port.write8(0x10, 0xA6);
    EXPECT_EQ(lcdPort().getReverse(), 0);
}

TEST_F(LcdPorts, ReadModifyWrite) {
    pix()->pset(5, 0, 1);
    lcdPort().writeLcdCtrlPort(0x14);
    lcdPort().writeLcdCtrlPort(0x05);
    lcdPort().writeLcdCtrlPort(0xE0);
    // Two equal reads show that the column stays put in this mode. The write then moves it to 6,
    // and 0xEE brings back the 5 that was current at 0xE0.
    EXPECT_EQ(lcdPort().readLcdDataPort(), 0x01);
    EXPECT_EQ(lcdPort().readLcdDataPort(), 0x01);
    lcdPort().writeLcdDataPort(0x81);
    EXPECT_EQ(column(5, 0), 0x81);
    EXPECT_EQ(lcdPort().getColumn(), 6);
    lcdPort().writeLcdCtrlPort(0xEE);
    EXPECT_EQ(lcdPort().getColumn(), 5);
    // Outside read-modify-write a read advances.
    lcdPort().readLcdDataPort();
    EXPECT_EQ(lcdPort().getColumn(), 6);
}

TEST_F(LcdPorts, MultiByteAccessesSplitLowestFirst) {
    lcdPort().writeLcdCtrlPort(0x14);
    lcdPort().writeLcdCtrlPort(0x00);
    ASSERT_TRUE(port.write16(0x14, 0x3C5A));
    EXPECT_EQ(column(0, 0), 0x5A);
    EXPECT_EQ(column(1, 0), 0x3C);
    // 0xA6 to the control port, 0xB0 to the data port (column 2).
    lcdPort().writeLcdCtrlPort(0xA7);
    // The low byte goes first, so reverse is already off when 0xB0 arrives; in the other order the
    // column would hold 0x4F.
    ASSERT_TRUE(port.write16(0x13, 0xB0A6));
    EXPECT_EQ(lcdPort().getReverse(), 0);
    EXPECT_EQ(column(2, 0), 0xB0);
    // At 0x17 only the low byte reaches the data port.
    ASSERT_TRUE(port.write24(0x17, 0x112233));
    EXPECT_EQ(column(3, 0), 0x33);
    EXPECT_EQ(lcdPort().getColumn(), 4);
    // A 24-bit read at the data port reads three columns; the control port reads 0.
    lcdPort().writeLcdCtrlPort(0x00);
    unsigned long value = 0;
    ASSERT_TRUE(port.read24(0x15, &value));
    // Columns 0, 1 and 2 hold 0x5A, 0x3C and 0xB0; the first one read lands in the lowest byte.
    EXPECT_EQ(value, 0xB03C5Au);
    unsigned short half = 0xFFFF;
    ASSERT_TRUE(port.read16(0x13, &half));
    EXPECT_EQ(half, 0x3300); // control byte 0, then column 3
    unsigned char byte = 0xFF;
    const int before = lcdPort().getColumn();
    ASSERT_TRUE(port.read8(0x10, &byte));
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(lcdPort().getColumn(), before);
}

TEST_F(LcdPorts, AddressesOutsideThePortsAreDeclined) {
    unsigned char byte = 0x77;
    EXPECT_FALSE(port.read8(0x0F, &byte));
    EXPECT_FALSE(port.read8(0x18, &byte));
    EXPECT_EQ(byte, 0x77);
    // Declined as a whole, although its high byte would fall on 0x10.
    EXPECT_FALSE(port.write16(0x0F, 0x1234));
    EXPECT_TRUE(LcdPort::isLcdPort(0x10));
    EXPECT_TRUE(LcdPort::isLcdPort(0x17));
    EXPECT_FALSE(LcdPort::isLcdPort(0x18));
}

TEST_F(LcdPorts, ThroughTheCpuView) {
    // The view owns a second Port on the same LCD, so the row is checked through cpu.getPort() and
    // not through the fixture's port.
    MemoryForCpu cpu(machine.ram(), std::make_unique<Port>(&lcd, &machine), nullptr, nullptr);
    machine.ram().data()[0x0F] = 0;
    machine.ram().data()[0x10] = 0x5A;
    cpu.write16(0x0F, 0xB1C2); // device RAM: the first address decides
    EXPECT_EQ(machine.ram().data()[0x0F], 0xC2);
    EXPECT_EQ(machine.ram().data()[0x10], 0xB1);
    cpu.write8(0x10, 0xB2); // the port: RAM underneath unchanged
    EXPECT_EQ(machine.ram().data()[0x10], 0xB1);
    EXPECT_EQ(static_cast<Port*>(cpu.getPort())->getLcdPort()->getRow(), 16);
    // RAM holds 0xB1 at this address, so a 0 shows that the read was answered by the control port.
    EXPECT_EQ(cpu.read8_0e(0x10), 0u);
}

TEST_F(LcdPorts, DataOffTheScreenIsDropped) {
    lcdPort().writeLcdCtrlPort(0xBF); // page 15: rows 120..127
    lcdPort().writeLcdCtrlPort(0x13);
    lcdPort().writeLcdCtrlPort(0x0F); // column 255
    // Starts at column 255 and covers 255 to 334; the column keeps counting to 335 even where no
    // dots are kept, and a read there gives 0.
    for (int i = 0; i < 80; ++i) {
        lcdPort().writeLcdDataPort(0xFF);
    }
    EXPECT_EQ(column(319, 120), 0xFF);
    EXPECT_EQ(lcdPort().getColumn(), 255 + 80);
    EXPECT_EQ(lcdPort().readLcdDataPort(), 0);
}
