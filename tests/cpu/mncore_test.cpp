/*
 * Checks single instructions of the interpreter against expected registers, memory, flags, pc and
 * cycle cost. Three tests feed tables of cases to runCases(), which resets the fixture, assembles
 * the source, prepares the state and executes one step. Branches does the same for conditions, and
 * the last test walks the encoding table itself and derives the expected cost from each row. A
 * cost is 1 for the fetch at 0x8000, plus the fixed cycles of the instruction, plus the waits of
 * its data accesses, so the same instruction costs more when its address lies at 0x100000.
 */
#include "cpufixture.h"

#include "isa/isa.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using Setup = std::function<void(Cpu&)>;
using Check = std::function<void(const Cpu&)>;

// One instruction: source, state before, cost (W(pc) of the fetch included), where pc ends
// (0: right after the instruction) and what must hold after.
struct Case {
    std::string source;
    Setup setup;
    int cycles;
    uint32_t pc;
    Check check;
};

// These four describe the low 16 bits of a result and sit in the low nibble of psw.
constexpr uint16_t Z = Register::ZF, N = Register::NF, C = Register::CF, V = Register::VF;
// These describe the full 24-bit result and sit in the next nibble. An add or sub works out both
// sets at once, and they often differ.
constexpr uint16_t ZX = Register::ZX, NX = Register::NX, CX = Register::CX, VX = Register::VX;

class Instructions : public CpuFixture {
protected:
    void runCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.source);
            // The order matters: SetUp() clears RAM, so the code is loaded after it, and the
            // case's own setup comes last so that its registers and memory contents survive.
            SetUp();
            const std::size_t size = load(c.source);
            if (c.setup) {
                c.setup(*cpu);
            }
            EXPECT_EQ(step(), c.cycles);
            // size is the length of the assembled snippet, so this also checks that the
            // interpreter consumes exactly the bytes the assembler produced. It holds for a source
            // of one instruction.
            EXPECT_EQ(cpu->registers.pc, c.pc ? c.pc : org + static_cast<uint32_t>(size));
            if (c.check) {
                c.check(*cpu);
            }
        }
    }
};

// Low byte first. Reading two bytes after a byte store also shows that the neighbour was left at
// 0.
uint32_t mem16(uint32_t a) {
    return CpuFixture::ram()[a] | CpuFixture::ram()[a + 1] << 8;
}

TEST_F(Instructions, FirstByteTable) {
    runCases({
        {"mov d1,(a0)",
         [](Cpu& c) {
             c.registers.a0 = 0x2000;
             c.registers.d1 = 0x123456;
             // A data register stores two bytes with mov, so this third byte must survive: 0x56,
             // 0x34, 0x99 reads back as 0x993456.
             ram()[0x2002] = 0x99;
         },
         2, 0, [](const Cpu&) { EXPECT_EQ(ram24(0x2000), 0x993456u); }},
        {"movb d1,(a0)",
         [](Cpu& c) {
             // One byte in slow memory waits 2 cycles: 1 + 0 + 2 = 3, against 2 for the fast store
             // above.
             c.registers.a0 = 0x100000;
             c.registers.d1 = 0x123456;
         },
         3, 0,
         [](const Cpu&) {
             EXPECT_EQ(ram()[0x100000], 0x56);
             EXPECT_EQ(ram()[0x100001], 0);
         }},
        {"mov (a1),d2",
         [](Cpu& c) {
             c.registers.a1 = 0x2000;
             // Only the word 0x8001 is loaded and sign-extended to 0xFF8001; the 0x77 above it
             // must not reach the register.
             put24(0x2000, 0x778001);
         },
         2, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d2, 0xFF8001u); }},
        {"movbu (a1),d2",
         [](Cpu& c) {
             c.registers.a1 = 0x2000;
             ram()[0x2000] = 0x80;
         },
         2, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d2, 0x80u); }},
        {"mov d2,(8,a2)",
         [](Cpu& c) {
             c.registers.a2 = 0x2000;
             c.registers.d2 = 0xBEEF;
         },
         2, 0, [](const Cpu&) { EXPECT_EQ(mem16(0x2008), 0xBEEFu); }},
        {"mov a1,(-2,a0)",
         [](Cpu& c) {
             // An address register is stored in full, three bytes at 0x2002 - 2 = 0x2000. Three
             // fast bytes wait 2 cycles, hence a cost of 3.
             c.registers.a0 = 0x2002;
             c.registers.a1 = 0xABCDEF;
         },
         3, 0, [](const Cpu&) { EXPECT_EQ(ram24(0x2000), 0xABCDEFu); }},
        {"mov (8,a0),d0",
         [](Cpu& c) {
             // Two bytes in slow memory wait 4 cycles, so the cost is 1 + 4 = 5.
             c.registers.a0 = 0x100000;
             ram()[0x100008] = 0x12;
         },
         5, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0x12u); }},
        // Outside every area: reads 0, charged as slow memory.
        {"mov (0x20,a0),a1",
         [](Cpu& c) {
             // The sum is 0x1000010, which is not folded back to 0x10. The cost of 7 is the fetch
             // plus 6 for three slow bytes, and the 5 put in a1 makes the loaded 0 visible.
             c.registers.a0 = 0xFFFFF0;
             c.registers.a1 = 5;
         },
         7, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.a1, 0u); }},
        {"mov -128,d0", nullptr, 2, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0xFFFF80u); }},
        {"mov -0x80:16,d0", nullptr, 2, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0xFFFF80u); }},
        {"mov 0x8000,a0", nullptr, 2, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.a0, 0x8000u); }},
        {"mov d1,d0",
         [](Cpu& c) {
             c.registers.d1 = 0x123456;
             // With all eight flags set beforehand, a mov that touched a flag would be noticed.
             c.registers.psw = 0xFF;
         },
         2, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d0, 0x123456u);
             EXPECT_EQ(c.registers.psw, 0xFF);
         }},
        {"add d1,d0",
         [](Cpu& c) {
             // 0xFFFFFF + 1 wraps to 0 in both widths, so carry and zero appear in both flag sets.
             c.registers.d0 = 0xFFFFFF;
             c.registers.d1 = 1;
         },
         2, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d0, 0u);
             EXPECT_EQ(c.registers.psw, Z | C | ZX | CX);
         }},
        {"sub d1,d1",
         [](Cpu& c) {
             c.registers.d1 = 7;
             // The upper byte of psw holds no arithmetic flags and must stay 0xFF; the low byte is
             // replaced by Z and ZX, giving 0xFF11.
             c.registers.psw = 0xFFFF;
         },
         2, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d1, 0u);
             EXPECT_EQ(c.registers.psw, 0xFF11);
         }},
        {"sub d1,d0",
         [](Cpu& c) {
             // The two widths disagree here: the low words are equal, which gives Z without C,
             // while the 24-bit difference borrows and yields 0xF00000 with NX and CX.
             c.registers.d0 = 0x10;
             c.registers.d1 = 0x100010;
         },
         2, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d0, 0xF00000u);
             EXPECT_EQ(c.registers.psw, Z | NX | CX);
         }},
        {"extx d0",
         [](Cpu& c) {
             // Bit 15 is copied over the upper byte, so 0x12 becomes 0xFF. The extension leaves
             // psw as it was.
             c.registers.d0 = 0x128000;
             c.registers.psw = 0xA5;
         },
         2, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d0, 0xFF8000u);
             EXPECT_EQ(c.registers.psw, 0xA5);
         }},
        {"extxu d1", [](Cpu& c) { c.registers.d1 = 0x12ABCD; }, 2, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d1, 0xABCDu); }},
        {"extxb d2", [](Cpu& c) { c.registers.d2 = 0x1280; }, 2, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d2, 0xFFFF80u); }},
        {"extxbu d3", [](Cpu& c) { c.registers.d3 = 0x12ABCD; }, 2, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d3, 0xCDu); }},
        {"mov d3,(0x1234)", [](Cpu& c) { c.registers.d3 = 0x4321; }, 2, 0,
         [](const Cpu&) { EXPECT_EQ(mem16(0x1234), 0x4321u); }},
        {"movb d3,(0x1234)", [](Cpu& c) { c.registers.d3 = 0x4321; }, 2, 0,
         [](const Cpu&) { EXPECT_EQ(mem16(0x1234), 0x21u); }},
        {"mov (0x1234),d0", [](Cpu&) { put24(0x1234, 0x8001); }, 2, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0xFF8001u); }},
        {"movbu (0x1234),d0", [](Cpu&) { put24(0x1234, 0x81); }, 2, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0x81u); }},
        {"add -1,a0", nullptr, 2, 0,
         [](const Cpu& c) {
             // a0 starts at 0 and the immediate is sign-extended to 24 bits. Adding 0xFFFFFF to 0
             // carries in neither width.
             EXPECT_EQ(c.registers.a0, 0xFFFFFFu);
             EXPECT_EQ(c.registers.psw, N | NX);
         }},
        {"add 5,d1", [](Cpu& c) { c.registers.d1 = 0x7FFB; }, 2, 0,
         [](const Cpu& c) {
             // 0x7FFB + 5 = 0x8000 changes sign as a 16-bit number but stays positive in 24 bits,
             // so neither NX nor VX is set.
             EXPECT_EQ(c.registers.d1, 0x8000u);
             EXPECT_EQ(c.registers.psw, N | V);
         }},
        {"cmp 5,d1", [](Cpu& c) { c.registers.d1 = 5; }, 2, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d1, 5u);
             EXPECT_EQ(c.registers.psw, Z | ZX);
         }},
        {"cmp -0x8000,a0", [](Cpu& c) { c.registers.a0 = 0xFF8000; }, 2, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.psw, Z | ZX); }},
        {"nop", [](Cpu& c) { c.registers.psw = 0x1234; }, 2, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.psw, 0x1234); }},
        {"rti",
         [](Cpu& c) {
             // The frame is a 2-byte psw at a3 followed by pc at a3 + 2, and 6 bytes are released
             // in all. The second put24 overlaps the first one's third byte, which is 0 either
             // way.
             c.registers.a3 = 0x7000;
             put24(0x7000, 0x1234);
             put24(0x7002, 0x9000);
         },
         7, 0x9000,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.psw, 0x1234);
             EXPECT_EQ(c.registers.a3, 0x7006u);
         }},
        {"rts",
         [](Cpu& c) {
             // The return address takes a 4-byte slot, although three bytes of it are read. The
             // cost is 1 + 3 fixed + 2 for the read.
             c.registers.a3 = 0x7000;
             put24(0x7000, 0x9000);
         },
         6, 0x9000, [](const Cpu& c) { EXPECT_EQ(c.registers.a3, 0x7004u); }},
        {"rts",
         [](Cpu& c) {
             // The same pop from slow memory waits 6 instead of 2, which moves the cost from 6 to
             // 10.
             c.registers.a3 = 0x100000;
             put24(0x100000, 0x9000);
         },
         10, 0x9000, nullptr},
        {"jmp 0x9000", nullptr, 3, 0x9000, nullptr},
        {"jsr 0x9000", [](Cpu& c) { c.registers.a3 = 0x7000; }, 5, 0x9000,
         [](const Cpu& c) {
             // The return address is the next instruction: this form is 3 bytes long, so 0x8003 is
             // pushed at 0x7000 - 4 = 0x6FFC.
             EXPECT_EQ(c.registers.a3, 0x6FFCu);
             EXPECT_EQ(ram24(0x6FFC), 0x8003u);
         }},
        {"jsr 0x9000", [](Cpu& c) { c.registers.a3 = 0x100010; }, 9, 0x9000, nullptr},
    });
}

TEST_F(Instructions, PagesF0ToF3) {
    runCases({
        {"jmp (a1)", [](Cpu& c) { c.registers.a1 = 0x9000; }, 4, 0x9000, nullptr},
        {"bset d1,(a0)",
         [](Cpu& c) {
             // Just the low byte 0x21 of d1 is the mask: 0x5A | 0x21 = 0x7B. Z reports the old
             // byte, where 0x5A & 0x21 is 0, not the value written back. The upper flag nibble
             // stays set.
             c.registers.a0 = 0x2000;
             c.registers.d1 = 0x210021;
             ram()[0x2000] = 0x5A;
             c.registers.psw = 0xFF;
         },
         6, 0,
         [](const Cpu& c) {
             EXPECT_EQ(ram()[0x2000], 0x7B);
             EXPECT_EQ(c.registers.psw, 0xF0 | Z);
         }},
        {"bclr d1,(a0)",
         [](Cpu& c) {
             // Bit 0 was set before, so Z ends up clear even though the bit is now 0. The byte is
             // read and written, which costs 2 waits each in slow memory: 1 + 3 + 2 + 2 = 8.
             c.registers.a0 = 0x100000;
             c.registers.d1 = 1;
             ram()[0x100000] = 0x21;
             c.registers.psw = 0xFF;
         },
         8, 0,
         [](const Cpu& c) {
             EXPECT_EQ(ram()[0x100000], 0x20);
             EXPECT_EQ(c.registers.psw, 0xF0);
         }},
        {"movb (d1,a0),d2",
         [](Cpu& c) {
             // The index takes part with all its bits: 0x100 + 0x100000 = 0x100100, which is slow
             // memory although a0 itself points to fast memory.
             c.registers.a0 = 0x100;
             c.registers.d1 = 0x100000;
             ram()[0x100100] = 0x80;
         },
         4, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d2, 0xFFFF80u); }},
        {"movbu (d1,a0),d2",
         [](Cpu& c) {
             c.registers.a0 = 0x100;
             c.registers.d1 = 0x10;
             ram()[0x110] = 0x80;
         },
         3, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d2, 0x80u); }},
        {"movb d2,(d1,a0)",
         [](Cpu& c) {
             c.registers.a0 = 0x100;
             c.registers.d1 = 0x10;
             // Only 0x34 is written; the 0 expected above it shows that the register's second byte
             // stayed out.
             c.registers.d2 = 0x1234;
         },
         3, 0, [](const Cpu&) { EXPECT_EQ(mem16(0x110), 0x34u); }},
        {"mov (d1,a0),a2",
         [](Cpu& c) {
             c.registers.a0 = 0x100;
             c.registers.d1 = 0x10;
             // An address register loads three bytes without sign extension, one wait more than
             // the data register load below.
             put24(0x110, 0xABCDEF);
         },
         4, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.a2, 0xABCDEFu); }},
        {"mov (d1,a0),d2",
         [](Cpu& c) {
             c.registers.a0 = 0x100;
             c.registers.d1 = 0x10;
             // Bit 15 of 0x7FEF is clear, so the upper byte becomes 0 and not the 0xAB that lies
             // in memory.
             put24(0x110, 0xAB7FEF);
         },
         3, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d2, 0x7FEFu); }},
        {"mov a2,(d1,a0)",
         [](Cpu& c) {
             c.registers.a0 = 0x100;
             c.registers.d1 = 0x10;
             c.registers.a2 = 0x123456;
         },
         4, 0, [](const Cpu&) { EXPECT_EQ(ram24(0x110), 0x123456u); }},
        {"mov d2,(d1,a0)",
         [](Cpu& c) {
             // The target 0x100100 is slow: 1 + 1 + 4 for two bytes = 6.
             c.registers.a0 = 0x100;
             c.registers.d1 = 0x100000;
             c.registers.d2 = 0x123456;
         },
         6, 0, [](const Cpu&) { EXPECT_EQ(ram24(0x100100), 0x3456u); }},
        // Page 0xF2: 4 fixed cycles.
        {"add d1,a0",
         [](Cpu& c) {
             // 0xFFFF + 1 overflows the low word alone, which gives Z and C. In 24 bits the sum
             // 0x10000 is an ordinary positive number, so no upper flag is set.
             c.registers.a0 = 0xFFFF;
             c.registers.d1 = 1;
         },
         5, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.a0, 0x10000u);
             EXPECT_EQ(c.registers.psw, Z | C);
         }},
        {"sub d1,a0",
         [](Cpu& c) {
             // 0 - 1 borrows in both widths and leaves both sign bits set.
             c.registers.a0 = 0;
             c.registers.d1 = 1;
         },
         5, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.a0, 0xFFFFFFu);
             EXPECT_EQ(c.registers.psw, N | C | NX | CX);
         }},
        {"cmp d1,a0",
         [](Cpu& c) {
             c.registers.a0 = 3;
             c.registers.d1 = 3;
         },
         5, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.a0, 3u);
             EXPECT_EQ(c.registers.psw, Z | ZX);
         }},
        {"mov d1,a0", [](Cpu& c) { c.registers.d1 = 0x123456; }, 5, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.a0, 0x123456u); }},
        {"add a1,a0",
         [](Cpu& c) {
             // The low words give 0xFFFF + 1 = 0 with a carry, and since -1 + 1 does not overflow,
             // V stays clear. In 24 bits the largest positive number turns negative, hence NX and
             // VX.
             c.registers.a0 = 0x7FFFFF;
             c.registers.a1 = 1;
         },
         5, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.a0, 0x800000u);
             EXPECT_EQ(c.registers.psw, Z | C | NX | VX);
         }},
        {"sub a1,a1",
         [](Cpu& c) {
             c.registers.a1 = 9;
             c.registers.psw = 0xFFFF;
         },
         5, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.a1, 0u);
             EXPECT_EQ(c.registers.psw, 0xFF11);
         }},
        {"cmp a1,a0",
         [](Cpu& c) {
             // 1 - 2 is negative and borrows in both widths; the comparison sets the flags as sub
             // would.
             c.registers.a0 = 1;
             c.registers.a1 = 2;
         },
         5, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.psw, N | C | NX | CX); }},
        {"mov a1,a0", [](Cpu& c) { c.registers.a1 = 0x654321; }, 5, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.a0, 0x654321u); }},
        {"addc d1,d0",
         [](Cpu& c) {
             c.registers.d0 = 5;
             c.registers.d1 = 0xFFFF;
             // The incoming carry counts: 5 + 0xFFFF + 1 = 0x10005. The carry out of bit 15 sets C
             // again, ready for the next word of a longer addition.
             c.registers.psw = C;
         },
         5, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d0, 0x10005u);
             EXPECT_TRUE(c.registers.psw & C);
         }},
        {"subc d1,d0",
         [](Cpu& c) {
             c.registers.d0 = 5;
             c.registers.d1 = 0xFFFF;
             // The incoming carry is a borrow: 5 - 0xFFFF - 1 = -0xFFFB, which is 0xFF0005 in 24
             // bits. The low word borrowed, so C stays set.
             c.registers.psw = C;
         },
         5, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d0, 0xFF0005u);
             EXPECT_TRUE(c.registers.psw & C);
         }},
        {"add a1,d0",
         [](Cpu& c) {
             c.registers.d0 = 1;
             c.registers.a1 = 2;
         },
         5, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 3u); }},
        {"sub a1,d0",
         [](Cpu& c) {
             c.registers.d0 = 5;
             c.registers.a1 = 2;
         },
         5, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 3u); }},
        {"cmp a1,d0",
         [](Cpu& c) {
             c.registers.d0 = 5;
             c.registers.a1 = 5;
         },
         5, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d0, 5u);
             EXPECT_EQ(c.registers.psw, Z | ZX);
         }},
        {"mov a1,d0", [](Cpu& c) { c.registers.a1 = 0xFEDCBA; }, 5, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0xFEDCBAu); }},
        // Page 0xF3.
        {"and d0,d1",
         [](Cpu& c) {
             // Logic works on the low 16 bits. The 0x12 on top stays even though d0 has 0 there,
             // and N comes from bit 15 of 0xF0F0.
             c.registers.d1 = 0x12FFFF;
             c.registers.d0 = 0x00F0F0;
             c.registers.psw = 0xFF;
         },
         3, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d1, 0x12F0F0u);
             EXPECT_EQ(c.registers.psw, 0xF0 | N);
         }},
        {"or d0,d1",
         [](Cpu& c) {
             // The 0xAB in the source's upper byte must not be merged into 0x12.
             c.registers.d0 = 0xAB0001;
             c.registers.d1 = 0x120000;
         },
         3, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d1, 0x120001u); }},
        {"xor d0,d1",
         [](Cpu& c) {
             // Z is set for the low word 0 although the whole register is 0x120000, and the upper
             // flags are not derived from it.
             c.registers.d0 = 0xAB00FF;
             c.registers.d1 = 0x1200FF;
         },
         3, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d1, 0x120000u);
             EXPECT_EQ(c.registers.psw, Z);
         }},
        {"rol d0", [](Cpu& c) { c.registers.d0 = 0x008000; }, 3, 0,
         [](const Cpu& c) {
             // Bit 15 moves into C and the old carry, 0 here, enters at bit 0, so the word becomes
             // 0 with Z and C set.
             EXPECT_EQ(c.registers.d0, 0u);
             EXPECT_EQ(c.registers.psw, Z | C);
         }},
        {"ror d0",
         [](Cpu& c) {
             c.registers.d0 = 1;
             // The rotation runs through the carry: the old C becomes bit 15 while bit 0 moves
             // into C, so 1 turns into 0x8000.
             c.registers.psw = C;
         },
         3, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d0, 0x8000u);
             EXPECT_EQ(c.registers.psw, N | C);
         }},
        {"asr d0", [](Cpu& c) { c.registers.d0 = 0x128001; }, 3, 0,
         [](const Cpu& c) {
             // The low word 0x8001 keeps its sign bit while shifting: 0xC000, with bit 0 dropped
             // into C. The upper byte 0x12 takes no part.
             EXPECT_EQ(c.registers.d0, 0x12C000u);
             EXPECT_EQ(c.registers.psw, N | C);
         }},
        {"lsr d0", [](Cpu& c) { c.registers.d0 = 0x128001; }, 3, 0,
         [](const Cpu& c) {
             // Unlike asr, a 0 enters at bit 15, so 0x8001 becomes 0x4000 and N is clear.
             EXPECT_EQ(c.registers.d0, 0x124000u);
             EXPECT_EQ(c.registers.psw, C);
         }},
        {"mul d0,d1",
         [](Cpu& c) {
             // The product 0x10000 needs more than 16 bits: d1 takes its low 24 bits and mdr bits
             // 16 to 31, so bit 16 shows up in both.
             c.registers.d0 = 0x100;
             c.registers.d1 = 0x100;
         },
         13, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d1, 0x10000u);
             EXPECT_EQ(c.registers.mdr, 1);
         }},
        {"mulu d0,d1",
         [](Cpu& c) {
             // 0xFFFF * 0xFFFF = 0xFFFE0001, split into 0xFE0001 for d1 and 0xFFFE for mdr. N is
             // set although bit 15 of the low word is 0, so it comes from the upper part of the
             // product.
             c.registers.d0 = 0xFFFF;
             c.registers.d1 = 0xFFFF;
         },
         13, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d1, 0xFE0001u);
             EXPECT_EQ(c.registers.mdr, 0xFFFE);
             EXPECT_EQ(c.registers.psw, N);
         }},
        {"divu d0,d1",
         [](Cpu& c) {
             // 100 = 14 * 7 + 2: the quotient replaces the dividend in d1 and the remainder goes
             // to mdr.
             c.registers.d0 = 7;
             c.registers.d1 = 100;
         },
         14, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d1, 14u);
             EXPECT_EQ(c.registers.mdr, 2);
             EXPECT_FALSE(c.registers.psw & V);
         }},
        {"divu d0,d1",
         [](Cpu& c) {
             // Dividing by zero raises no exception. It costs the same 14 cycles, leaves 0 in d1
             // and mdr, and reports itself through V alone.
             c.registers.d0 = 0;
             c.registers.d1 = 100;
         },
         14, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d1, 0u);
             EXPECT_EQ(c.registers.mdr, 0);
             EXPECT_EQ(c.registers.psw, V);
         }},
        {"cmp d0,d1",
         [](Cpu& c) {
             c.registers.d0 = 1;
             c.registers.d1 = 1;
         },
         3, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.psw, Z | ZX); }},
        {"mov d2,mdr", [](Cpu& c) { c.registers.d2 = 0x123456; }, 3, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.mdr, 0x3456); }},
        {"ext d2", [](Cpu& c) { c.registers.d2 = 0x008000; }, 4, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.mdr, 0xFFFF); }},
        {"ext d2",
         [](Cpu& c) {
             // Bit 15 decides, not bit 23: 0x7FFF is positive, so mdr becomes 0 in spite of the
             // 0xFF above. The 9 put in mdr shows that it is really written.
             c.registers.d2 = 0xFF7FFF;
             c.registers.mdr = 9;
         },
         4, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.mdr, 0); }},
        {"mov d0,psw", [](Cpu& c) { c.registers.d0 = 0x123456; }, 4, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.psw, 0x3456); }},
        {"mov mdr,d3", [](Cpu& c) { c.registers.mdr = 0xFFFF; }, 3, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d3, 0xFFFFu); }},
        {"not d0", [](Cpu& c) { c.registers.d0 = 0x12FF00; }, 3, 0,
         [](const Cpu& c) {
             // The low word alone is inverted, 0xFF00 to 0x00FF. The result is neither zero nor
             // negative, so no flag is set.
             EXPECT_EQ(c.registers.d0, 0x1200FFu);
             EXPECT_EQ(c.registers.psw, 0);
         }},
        {"mov psw,d1", [](Cpu& c) { c.registers.psw = 0x3456; }, 3, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d1, 0x3456u); }},
    });
}

TEST_F(Instructions, PagesF4F5F7) {
    runCases({
        {"mov d1,(0x10:24,a0)",
         [](Cpu& c) {
             // The :24 suffix asks for the long operand even though 0x10 would fit a shorter one;
             // without it the assembler could pick another encoding, which has a different cost.
             c.registers.a0 = 0x2000;
             c.registers.d1 = 0x1234;
         },
         4, 0, [](const Cpu&) { EXPECT_EQ(mem16(0x2010), 0x1234u); }},
        {"mov a1,(0x10:24,a0)",
         [](Cpu& c) {
             c.registers.a0 = 0x2000;
             c.registers.a1 = 0x123456;
         },
         5, 0, [](const Cpu&) { EXPECT_EQ(ram24(0x2010), 0x123456u); }},
        {"movb d1,(0x10:24,a0)",
         [](Cpu& c) {
             c.registers.a0 = 0x100000;
             c.registers.d1 = 0x1234;
         },
         5, 0, [](const Cpu&) { EXPECT_EQ(ram()[0x100010], 0x34); }},
        {"movx d1,(0x10:24,a0)",
         [](Cpu& c) {
             c.registers.a0 = 0x2000;
             // movx moves all 24 bits of a data register, where mov above stored two bytes, and
             // the third byte costs one more wait.
             c.registers.d1 = 0x123456;
         },
         5, 0, [](const Cpu&) { EXPECT_EQ(ram24(0x2010), 0x123456u); }},
        {"mov d1,(0x12345)", [](Cpu& c) { c.registers.d1 = 0x1234; }, 4, 0,
         [](const Cpu&) { EXPECT_EQ(mem16(0x12345), 0x1234u); }},
        {"movb d1,(0x12345)", [](Cpu& c) { c.registers.d1 = 0x1234; }, 4, 0,
         [](const Cpu&) { EXPECT_EQ(mem16(0x12345), 0x34u); }},
        {"mov a1,(0x100000)", [](Cpu& c) { c.registers.a1 = 0x123456; }, 9, 0,
         [](const Cpu&) { EXPECT_EQ(ram24(0x100000), 0x123456u); }},
        {"add 0x123456,d0", [](Cpu& c) { c.registers.d0 = 1; }, 4, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0x123457u); }},
        {"add 0x123456,a0", [](Cpu& c) { c.registers.a0 = 1; }, 4, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.a0, 0x123457u); }},
        {"sub 0x123456,d0", [](Cpu& c) { c.registers.d0 = 0x123457; }, 4, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 1u); }},
        {"sub 0x123456,a0", [](Cpu& c) { c.registers.a0 = 0x123456; }, 4, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.a0, 0u);
             EXPECT_EQ(c.registers.psw, Z | ZX);
         }},
        {"mov 0x123456,d0", nullptr, 4, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0x123456u); }},
        {"mov 0x123456,a2", nullptr, 4, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.a2, 0x123456u); }},
        {"cmp 0x123456,d0", [](Cpu& c) { c.registers.d0 = 0x123456; }, 4, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.psw, Z | ZX); }},
        {"cmp 0x123456,a0", [](Cpu& c) { c.registers.a0 = 0x123455; }, 4, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.psw, N | C | NX | CX); }},
        {"mov (0x10:24,a0),d0",
         [](Cpu& c) {
             c.registers.a0 = 0x2000;
             // The word load extends bit 15 just as the short forms do: 0x8001 becomes 0xFF8001.
             put24(0x2010, 0x8001);
         },
         4, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0xFF8001u); }},
        {"movbu (0x10:24,a0),d0",
         [](Cpu& c) {
             c.registers.a0 = 0x2000;
             put24(0x2010, 0x81);
         },
         4, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0x81u); }},
        {"movb (0x10:24,a0),d0",
         [](Cpu& c) {
             c.registers.a0 = 0x2000;
             // The same byte 0x81 as in the movbu case, now sign-extended to 0xFFFF81.
             put24(0x2010, 0x81);
         },
         4, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0xFFFF81u); }},
        {"movx (-2:24,a0),d1",
         [](Cpu& c) {
             // The negative displacement reaches back to 0x1002 - 2 = 0x1000.
             c.registers.a0 = 0x1002;
             put24(0x1000, 0xABCDEF);
         },
         5, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d1, 0xABCDEFu); }},
        {"mov (0x12345),d0", [](Cpu&) { put24(0x12345, 0x7FFF); }, 4, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0x7FFFu); }},
        {"movb (0x12345),d0", [](Cpu&) { put24(0x12345, 0xFF); }, 4, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0xFFFFFFu); }},
        {"movbu (0x12345),d0", [](Cpu&) { put24(0x12345, 0xFF); }, 4, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0xFFu); }},
        {"mov (0x12345),a0", [](Cpu&) { put24(0x12345, 0xABCDEF); }, 5, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.a0, 0xABCDEFu); }},
        {"jmp 0x9000:24", nullptr, 5, 0x9000, nullptr},
        // JSR d24 pays no wait for its stack write, wherever the stack is.
        {"jsr 0x9000:24", [](Cpu& c) { c.registers.a3 = 0x100010; }, 6, 0x9000,
         [](const Cpu& c) {
             // This form is 5 bytes long, so 0x8005 is pushed. With the same slow stack the 3-byte
             // form above costs 9, while this one costs 6.
             EXPECT_EQ(c.registers.a3, 0x10000Cu);
             EXPECT_EQ(ram24(0x10000C), 0x8005u);
         }},
        {"mov (0x10:24,a0),a1",
         [](Cpu& c) {
             c.registers.a0 = 0x2000;
             put24(0x2010, 0xABCDEF);
         },
         5, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.a1, 0xABCDEFu); }},
        // Page 0xF5.
        {"and 0x0f,d0",
         [](Cpu& c) {
             // The 8-bit mask is zero-extended to 16 bits: 0xABCD & 0x000F = 0x000D. The upper
             // byte 0x12 stays, and the low four flags are rewritten while the upper four are
             // kept.
             c.registers.d0 = 0x12ABCD;
             c.registers.psw = 0xFF;
         },
         3, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d0, 0x12000Du);
             EXPECT_EQ(c.registers.psw, 0xF0);
         }},
        {"btst 4,d3",
         [](Cpu& c) {
             // 4 & 4 is not 0, so the Z set beforehand must be cleared. The result goes to the
             // flags and d3 keeps its value.
             c.registers.d3 = 4;
             c.registers.psw = Z;
         },
         3, 0,
         [](const Cpu& c) {
             EXPECT_EQ(c.registers.d3, 4u);
             EXPECT_EQ(c.registers.psw, 0);
         }},
        {"btst 4,d3", [](Cpu& c) { c.registers.d3 = 0xFFFF03; }, 3, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.psw, Z); }},
        {"or 0x80,d0", [](Cpu& c) { c.registers.d0 = 0x120000; }, 3, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0x120080u); }},
        {"addnf -1,a0", [](Cpu& c) { c.registers.psw = 0x55; }, 3, 0,
         [](const Cpu& c) {
             // The sum equals that of add -1,a0, but this form exists to leave psw alone; 0x55 has
             // flags from both sets in it.
             EXPECT_EQ(c.registers.a0, 0xFFFFFFu);
             EXPECT_EQ(c.registers.psw, 0x55);
         }},
        {"movb d1,(8,a0)",
         [](Cpu& c) {
             c.registers.a0 = 0x2000;
             c.registers.d1 = 0x1234;
         },
         3, 0, [](const Cpu&) { EXPECT_EQ(mem16(0x2008), 0x34u); }},
        {"movb (8,a0),d1",
         [](Cpu& c) {
             c.registers.a0 = 0x2000;
             // 0x90 has bit 7 set, so the signed load gives 0xFFFF90 and the movbu case after it
             // gives 0x90.
             ram()[0x2008] = 0x90;
         },
         3, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d1, 0xFFFF90u); }},
        {"movbu (8,a0),d1",
         [](Cpu& c) {
             c.registers.a0 = 0x2000;
             ram()[0x2008] = 0x90;
         },
         3, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d1, 0x90u); }},
        {"movx d1,(8,a0)",
         [](Cpu& c) {
             c.registers.a0 = 0x2000;
             c.registers.d1 = 0x123456;
         },
         4, 0, [](const Cpu&) { EXPECT_EQ(ram24(0x2008), 0x123456u); }},
        {"movx (8,a0),d1",
         [](Cpu& c) {
             // Three slow bytes wait 6 cycles: 1 + 1 + 6 = 8, twice the cost of the fast store
             // above.
             c.registers.a0 = 0x100000;
             put24(0x100008, 0x123456);
         },
         8, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d1, 0x123456u); }},
        // Page 0xF7.
        {"and 0x1ff,d0", [](Cpu& c) { c.registers.d0 = 0x12ABCD; }, 3, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0x1201CDu); }},
        {"btst 0x8000,d0", [](Cpu& c) { c.registers.d0 = 0x8000; }, 3, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.psw, N); }},
        {"add 0x100,a0", [](Cpu& c) { c.registers.a0 = 0x100; }, 3, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.a0, 0x200u); }},
        {"sub 0x100,a0", [](Cpu& c) { c.registers.a0 = 0x100; }, 3, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.a0, 0u); }},
        {"and 0xfff0,psw", [](Cpu& c) { c.registers.psw = 0xFFFF; }, 4, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.psw, 0xFFF0); }},
        {"or 0x8001,psw", [](Cpu& c) { c.registers.psw = 0x0010; }, 4, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.psw, 0x8011); }},
        {"add -0x8000,d0", nullptr, 3, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0xFF8000u); }},
        {"sub 0x100,d0", [](Cpu& c) { c.registers.d0 = 0x100; }, 3, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0u); }},
        {"mov a1,(0x1234)", [](Cpu& c) { c.registers.a1 = 0x123456; }, 4, 0,
         [](const Cpu&) { EXPECT_EQ(ram24(0x1234), 0x123456u); }},
        {"mov (0x1234),a1", [](Cpu&) { put24(0x1234, 0x654321); }, 4, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.a1, 0x654321u); }},
        {"or 0x8000,d0", nullptr, 3, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0x8000u); }},
        {"cmp 0x100,d0", [](Cpu& c) { c.registers.d0 = 0x100; }, 3, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.psw, Z | ZX); }},
        {"xor 0x101,d0", [](Cpu& c) { c.registers.d0 = 0x120100; }, 3, 0,
         [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0x120001u); }},
        {"movbu (0x100,a0),d0",
         [](Cpu& c) {
             c.registers.a0 = 0x2000;
             ram()[0x2100] = 0xF0;
         },
         3, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0xF0u); }},
        {"movx d0,(0x100,a0)",
         [](Cpu& c) {
             c.registers.a0 = 0x2000;
             c.registers.d0 = 0xABCDEF;
         },
         4, 0, [](const Cpu&) { EXPECT_EQ(ram24(0x2100), 0xABCDEFu); }},
        {"movx (0x100,a0),d0",
         [](Cpu& c) {
             c.registers.a0 = 0x2000;
             put24(0x2100, 0xABCDEF);
         },
         4, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0xABCDEFu); }},
        {"mov d0,(0x100,a0)",
         [](Cpu& c) {
             c.registers.a0 = 0x100000;
             // Three bytes are read back to show that only 0xCDEF was stored and the 0xAB left
             // out. The cost is 1 + 1 + 4 for two slow bytes.
             c.registers.d0 = 0xABCDEF;
         },
         6, 0, [](const Cpu&) { EXPECT_EQ(ram24(0x100100), 0xCDEFu); }},
        {"movb d0,(0x100,a0)",
         [](Cpu& c) {
             c.registers.a0 = 0x2000;
             c.registers.d0 = 0xABCDEF;
         },
         3, 0, [](const Cpu&) { EXPECT_EQ(ram24(0x2100), 0xEFu); }},
        {"mov a0,(0x100,a1)",
         [](Cpu& c) {
             c.registers.a1 = 0x2000;
             c.registers.a0 = 0xABCDEF;
         },
         4, 0, [](const Cpu&) { EXPECT_EQ(ram24(0x2100), 0xABCDEFu); }},
        {"mov (0x100,a1),a0",
         [](Cpu& c) {
             c.registers.a1 = 0x2000;
             put24(0x2100, 0xABCDEF);
         },
         4, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.a0, 0xABCDEFu); }},
        {"mov (0x100,a1),d0",
         [](Cpu& c) {
             c.registers.a1 = 0x2000;
             // The 0xAB in memory is not loaded; the 0xFF in the result is the sign of 0xCDEF.
             put24(0x2100, 0xABCDEF);
         },
         3, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0xFFCDEFu); }},
        {"movb (0x100,a1),d0",
         [](Cpu& c) {
             c.registers.a1 = 0x2000;
             put24(0x2100, 0x7F);
         },
         3, 0, [](const Cpu& c) { EXPECT_EQ(c.registers.d0, 0x7Fu); }},
    });
}

// Every condition, taken and not taken, on both flag sets.
TEST_F(Instructions, Branches) {
    // psw holds the flags before the branch, and taken says whether the condition holds for them.
    struct B {
        const char* name;
        uint16_t psw;
        bool taken;
    };
    // Names ending in x look at the upper flag set, the others at the lower one, so many of the
    // not-taken rows set the matching flag in the wrong set. Signed comparisons need N and V to
    // differ: blt is taken for N alone but not for N | V.
    const std::vector<B> cases = {
        {"blt", N, true},       {"blt", N | V, false},    {"bgt", 0, true},
        {"bgt", Z, false},      {"bge", N | V, true},     {"bge", V, false},
        {"ble", Z, true},       {"ble", 0, false},        {"bcs", C, true},
        {"bcs", CX, false},     {"bhi", 0, true},         {"bhi", C, false},
        {"bcc", CX, true},      {"bcc", C, false},        {"bls", Z, true},
        {"bls", 0, false},      {"beq", Z, true},         {"beq", ZX, false},
        {"bne", ZX, true},      {"bne", Z, false},        {"bra", 0xFF, true},
        {"bltx", NX, true},     {"bltx", NX | VX, false}, {"bgtx", Z, true},
        {"bgtx", ZX, false},    {"bgex", 0, true},        {"bgex", VX, false},
        {"blex", ZX, true},     {"blex", Z, false},       {"bcsx", CX, true},
        {"bcsx", C, false},     {"bhix", Z | C, true},    {"bhix", CX, false},
        {"bccx", C, true},      {"bccx", CX, false},      {"blsx", CX, true},
        {"blsx", C | Z, false}, {"beqx", ZX, true},       {"beqx", Z, false},
        {"bnex", Z, true},      {"bnex", ZX, false},      {"bvcx", V, true},
        {"bvcx", VX, false},    {"bvsx", VX, true},       {"bvsx", V, false},
        {"bncx", N, true},      {"bncx", NX, false},      {"bnsx", NX, true},
        {"bnsx", N, false},     {"bvc", VX, true},        {"bvc", V, false},
        {"bvs", V, true},       {"bvs", VX, false},       {"bnc", NX, true},
        {"bnc", N, false},      {"bns", N, true},         {"bns", NX, false},
    };
    for (const B& b : cases) {
        SCOPED_TRACE(std::string(b.name) + (b.taken ? " taken" : " not taken"));
        SetUp();
        const std::size_t size = load(std::string(b.name) + " 0x8040");
        // Set after SetUp(), which builds a new Cpu and would discard it.
        cpu->registers.psw = b.psw;
        // The two-byte branches have 1 fixed cycle and the longer ones 2. A taken branch adds 1
        // more, so a taken blt of two bytes costs 1 + 1 + 1 = 3.
        const int fixed = size == 2 ? 1 : 2;
        EXPECT_EQ(step(), 1 + fixed + (b.taken ? 1 : 0));
        EXPECT_EQ(cpu->registers.pc, b.taken ? 0x8040u : org + size);
        // A branch reads the flags and must hand them back unchanged.
        EXPECT_EQ(cpu->registers.psw, b.psw);
    }
    // Backward: the displacement counts from the next instruction.
    SetUp();
    load("l: nop\n bra l", org);
    // SetUp() leaves pc at org, on the one-byte nop; the step has to begin at the bra behind it.
    cpu->registers.pc = org + 1;
    step();
    EXPECT_EQ(cpu->registers.pc, org);
}

// Whatever the row, the interpreter advances pc by the row's length and charges its fixed
// cycles plus one wait per data access for the access's size and region.
TEST_F(Instructions, EveryEncodingChargesItsRow) {
    using isa::Op;
    int checked = 0;
    // One base in fast and one in slow memory, so that each row is charged with both kinds of
    // wait.
    for (uint32_t base : {0x2000u, 0x100000u}) {
        // Page 0 stands for instructions without a prefix byte; the others are the prefix values
        // themselves.
        for (int page : {0, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF7}) {
            for (int b = 0; b < 256; ++b) {
                const int row =
                    isa::findEncoding(static_cast<uint8_t>(page), static_cast<uint8_t>(b));
                // A negative index means that this byte has no encoding on the page.
                if (row < 0) {
                    continue;
                }
                const isa::Encoding& e = isa::encodings[row];
                int size = 0; // bytes of the data access; 0: none
                switch (e.op) {
                case Op::Load8s:
                case Op::Load8u:
                case Op::Store8:
                    size = 1;
                    break;
                case Op::Load16s:
                case Op::Store16:
                    size = 2;
                    break;
                case Op::Load24:
                case Op::Store24:
                    size = 3;
                    break;
                // These rows are left out because a prefix is no instruction by itself and the
                // others set pc from a target, so pc would not simply advance by the length.
                case Op::Page:
                case Op::Branch:
                case Op::Jmp:
                case Op::JmpReg:
                case Op::Jsr:
                case Op::JsrReg:
                case Op::Rts:
                case Op::Rti:
                    continue; // tested above
                default:
                    break;
                }
                SCOPED_TRACE(::testing::Message()
                             << std::hex << "page 0x" << page << " byte 0x" << b);
                // Removes what the previous row left behind. The operand field then reads as 0,
                // which makes displacements and absolute addresses 0.
                std::memset(ram() + org, 0, 8);
                std::size_t at = org;
                if (page) {
                    ram()[at++] = static_cast<uint8_t>(page);
                }
                ram()[at++] = static_cast<uint8_t>(b); // operand field left 0
                Register& r = cpu->registers;
                // The fixture is not rebuilt for each row, so the registers are reset by hand; r
                // refers to the Cpu's own registers.
                r = Register{};
                r.pc = org;
                // All address registers hold base, so it doesn't matter which of them the encoding
                // names.
                r.a0 = r.a1 = r.a2 = r.a3 = base;
                r.d1 = 1; // a divisor
                const bool absolute = e.src == isa::Arg::Abs16 || e.src == isa::Arg::Abs24 ||
                                      e.dst == isa::Arg::Abs16 || e.dst == isa::Arg::Abs24;
                // An absolute operand of 0 addresses 0 whatever base is. Otherwise the address is
                // base, or base + 1 when d1 is the index, and that lies in the same region.
                const uint32_t address = absolute ? 0 : base;
                int waits = 0;
                if (size) {
                    waits = MemoryForCpu::waitCycles(address, size);
                } else if (e.op == Op::Bset || e.op == Op::Bclr) {
                    // Bset and Bclr read one byte and write it back, so they pay the byte wait
                    // twice: 2 cycles at 0x2000 and 4 at 0x100000.
                    waits = 2 * MemoryForCpu::waitCycles(base, 1);
                }
                EXPECT_EQ(step(), 1 + e.cycles + waits);
                // The length in the row counts the page prefix, since pc started on that byte.
                EXPECT_EQ(r.pc, org + e.length);
                // Or-ing the registers together finds a stray bit above bit 23 in any of them, so
                // every result must have been cut to 24 bits.
                EXPECT_LE(r.d0 | r.d1 | r.d2 | r.d3 | r.a0 | r.a1 | r.a2 | r.a3, 0xFFFFFFu);
                ++checked;
            }
        }
    }
    // Without this the test would pass even if findEncoding() found no rows. Each row counts
    // twice, once per base.
    EXPECT_GT(checked, 900);
}

} // namespace
