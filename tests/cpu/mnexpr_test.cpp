#include "cpufixture.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace {

constexpr uint16_t ZF = Register::ZF, NF = Register::NF, CF = Register::CF, VF = Register::VF;
constexpr uint16_t ZX = Register::ZX, NX = Register::NX, CX = Register::CX, VX = Register::VX;

// The flag rules of the arithmetic, one instruction at a time.
class Arithmetic : public CpuFixture {
protected:
    static constexpr uint32_t byteAddress = 0x4321;
};

// Where an instruction leaves the value a case checks.
enum class Out { D0, A0, Mdr, Byte };

// a goes to the destination (d0, or a0 for addnf) and b to d1; for bset and bclr a is the mask
// in d1 and b the byte at (a0). Old psw values carry bits 8-15 to show that no instruction
// touches them.
TEST_F(Arithmetic, FlagRules) {
    struct Case {
        const char* source;
        Out out;
        uint32_t a, b;
        uint16_t psw, mdr;
        uint32_t result;
        uint16_t pswAfter, mdrAfter;
    };
    const Case cases[] = {
        // Addition: carries and overflows of both widths.
        {"add d1,d0", Out::D0, 0xFFFFFF, 1, 0xFF00, 0, 0, 0xFF00 | ZF | CF | ZX | CX, 0},
        {"add d1,d0", Out::D0, 0xFFFFFF, 1, 0x5AFF, 0, 0, 0x5A00 | ZF | CF | ZX | CX, 0},
        {"add d1,d0", Out::D0, 0x7FFF, 1, 0x1200, 0, 0x8000, 0x1200 | NF | VF, 0},
        {"add d1,d0", Out::D0, 0x7FFFFF, 1, 0x3400, 0, 0x800000, 0x3400 | ZF | CF | NX | VX, 0},
        {"add d1,d0", Out::D0, 0x800000, 0x800000, 0x0100, 0, 0, 0x0100 | ZF | ZX | CX | VX, 0},
        {"add d1,d0", Out::D0, 0xFFFF, 0xFFFF, 0x8000, 0, 0x1FFFE, 0x8000 | NF | CF, 0},
        {"add d1,d0", Out::D0, 5, 0xFFFF, 0x0004, 0, 0x10004, CF, 0}, // add ignores the carry
        {"addc d1,d0", Out::D0, 5, 0xFFFF, 0x8004, 0, 0x10005, 0x8000 | CF, 0},
        {"addc d1,d0", Out::D0, 0xFFFF, 1, 0x8000, 0, 0x10000, 0x8000 | ZF | CF, 0},
        {"addc d1,d0", Out::D0, 0xFFFFFF, 0, 0x00FF, 0, 0, ZF | CF | ZX | CX, 0},
        {"addc d1,d0", Out::D0, 0x7FFE, 1, 0x0004, 0, 0x8000, NF | VF, 0},
        // Subtraction: borrows and overflows of both widths.
        {"sub d1,d0", Out::D0, 0x10, 0x100010, 0x3300, 0, 0xF00000, 0x3300 | ZF | NX | CX, 0},
        {"sub d1,d0", Out::D0, 0x8000, 1, 0x0100, 0, 0x7FFF, 0x0100 | VF, 0},
        {"sub d1,d0", Out::D0, 0x800000, 1, 0x0200, 0, 0x7FFFFF, 0x0200 | CF | NF | VX, 0},
        {"sub d1,d0", Out::D0, 0x123456, 0x123456, 0xFFFF, 0, 0, 0xFF00 | ZF | ZX, 0},
        {"sub d1,d0", Out::D0, 5, 4, 0x0004, 0, 1, 0, 0}, // sub ignores the borrow
        {"subc d1,d0", Out::D0, 5, 0xFFFF, 0x4004, 0, 0xFF0005, 0x4000 | CF | NX | CX, 0},
        {"subc d1,d0", Out::D0, 0, 0, 0x0004, 0, 0xFFFFFF, CF | NF | CX | NX, 0},
        {"subc d1,d0", Out::D0, 0x8000, 0, 0x0004, 0, 0x7FFF, VF, 0},
        {"subc d1,d0", Out::D0, 1, 0, 0x00FF, 0, 0, ZF | ZX, 0}, // zf describes this result alone
        {"addnf 2,a0", Out::A0, 0xFFFFFF, 0, 0x12FF, 0, 1, 0x12FF, 0},
        // Logic: 16-bit zf and nf, cf and vf cleared, 24-bit flags kept.
        {"and d1,d0", Out::D0, 0x12F0F0, 0xFF0F0F, 0xABFF, 0, 0x120000, 0xABF0 | ZF, 0},
        {"or d1,d0", Out::D0, 0, 0x8000, 0x0000, 0, 0x8000, NF, 0},
        {"xor d1,d0", Out::D0, 0xFF8000, 0x8000, 0x000E, 0, 0xFF0000, ZF, 0},
        {"not d0", Out::D0, 0x12FFFF, 0, 0x0400, 0, 0x120000, 0x0400 | ZF, 0},
        {"not d0", Out::D0, 0x120000, 0, 0x00F1, 0, 0x12FFFF, 0x00F0 | NF, 0},
        // Shifts of the low 16 bits.
        {"asr d0", Out::D0, 0x128001, 0, 0x0000, 0, 0x12C000, CF | NF, 0},
        {"asr d0", Out::D0, 0x120002, 0, 0x00FF, 0, 0x120001, 0x00F0, 0},
        {"lsr d0", Out::D0, 0x128001, 0, 0x00F8, 0, 0x124000, 0x00F0 | CF, 0},
        {"lsr d0", Out::D0, 0xFF0001, 0, 0x0000, 0, 0xFF0000, ZF | CF, 0},
        {"rol d0", Out::D0, 0x008000, 0, 0x0000, 0, 0, CF | ZF, 0},
        {"rol d0", Out::D0, 0x124001, 0, 0x0404, 0, 0x128003, 0x0400 | NF, 0},
        {"ror d0", Out::D0, 0x000001, 0, 0x0004, 0, 0x8000, CF | NF, 0},
        {"ror d0", Out::D0, 0x120002, 0, 0x900B, 0, 0x120001, 0x9000, 0},
        // Multiplication: product's high half to mdr, cf and 24-bit flags kept.
        {"mul d1,d0", Out::D0, 0xFFFF, 2, 0x00FF, 0, 0xFFFFFE, 0x00F4 | NF, 0xFFFF},
        {"mul d1,d0", Out::D0, 0x8000, 0x8000, 0x0100, 0, 0, 0x0100 | ZF, 0x4000},
        {"mul d1,d0", Out::D0, 0x7FFF, 0xFFFF, 0x0000, 0, 0xFF8001, NF, 0xFFFF},
        {"mul d1,d0", Out::D0, 0x120003, 0x340004, 0x000B, 0x5555, 12, 0, 0},
        {"mulu d1,d0", Out::D0, 0xFFFF, 0xFFFF, 0x0200, 0, 0xFE0001, 0x0200 | NF, 0xFFFE},
        {"mulu d1,d0", Out::D0, 0x100, 0x100, 0x000E, 0, 0x010000, CF | ZF, 1},
        // Division: mdr:a16 / b16.
        {"divu d1,d0", Out::D0, 0x1234, 0, 0x0F55, 0x1234, 0, 0x0F55 | VF, 0x1234},
        {"divu d1,d0", Out::D0, 0, 1, 0x0001, 1, 0, ZF | VF, 0},
        {"divu d1,d0", Out::D0, 100, 7, 0x00FB, 0, 14, CX | VX, 2},
        {"divu d1,d0", Out::D0, 0xFFFF, 0xFFFF, 0x0004, 0x7FFF, 0x8000, CF | NF, 0x7FFF},
        {"divu d1,d0", Out::D0, 0, 5, 0x7700, 0, 0, 0x7700 | ZF, 0},
        {"divu d1,d0", Out::D0, 0x120064, 0xAB0007, 0, 0, 14, 0, 2}, // only the low 16 bits count
        // Sign of the low half for mdr; no flag changes.
        {"ext d0", Out::Mdr, 0x8000, 0, 0xAA55, 0x1111, 0xFFFF, 0xAA55, 0xFFFF},
        {"ext d0", Out::Mdr, 0x127FFF, 0, 0xAA55, 0x1111, 0, 0xAA55, 0},
        // Bit set and clear: zf tells the tested bits were clear.
        {"bset d1,(a0)", Out::Byte, 0x01, 0x00, 0x01FE, 0, 0x01, 0x01F0 | ZF, 0},
        {"bset d1,(a0)", Out::Byte, 0x01, 0x01, 0x01F1, 0, 0x01, 0x01F0, 0},
        {"bclr d1,(a0)", Out::Byte, 0x80, 0xFF, 0x0201, 0, 0x7F, 0x0200, 0},
        {"bclr d1,(a0)", Out::Byte, 0x80, 0x00, 0x020E, 0, 0x00, 0x0200 | ZF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source << std::hex << " a=0x" << c.a << " b=0x"
                                          << c.b << " psw=0x" << c.psw << " mdr=0x" << c.mdr);
        SetUp();
        load(c.source);
        Register& r = cpu->registers;
        r.psw = c.psw;
        r.mdr = c.mdr;
        if (c.out == Out::Byte) {
            r.d1 = c.a;
            r.a0 = byteAddress;
            ram()[byteAddress] = static_cast<unsigned char>(c.b);
        } else {
            (c.out == Out::A0 ? r.a0 : r.d0) = c.a;
            r.d1 = c.b;
        }
        step();
        const uint32_t result = c.out == Out::D0    ? r.d0
                                : c.out == Out::A0  ? r.a0
                                : c.out == Out::Mdr ? r.mdr
                                                    : ram()[byteAddress];
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(r.psw, c.pswAfter);
        EXPECT_EQ(r.mdr, c.mdrAfter);
    }
}

// Reference flags from exact signed and unsigned arithmetic on wide integers.
uint16_t referenceFlags(bool subtract, uint32_t a, uint32_t b, uint32_t cin) {
    auto signedOf = [](uint32_t v, int bits) {
        const int64_t half = int64_t{1} << (bits - 1);
        const int64_t x = v & ((int64_t{1} << bits) - 1);
        return x >= half ? x - 2 * half : x;
    };
    uint16_t flags = 0;
    for (int bits : {16, 24}) {
        const int shift = bits == 16 ? 0 : 4;
        const int64_t mask = (int64_t{1} << bits) - 1;
        const int64_t ua = a & mask, ub = b & mask;
        const int64_t exactUnsigned = subtract ? ua - ub - cin : ua + ub + cin;
        const int64_t exactSigned = subtract ? signedOf(a, bits) - signedOf(b, bits) - cin
                                             : signedOf(a, bits) + signedOf(b, bits) + cin;
        const int64_t result = exactUnsigned & mask;
        const bool zero = result == 0;
        const bool negative = result >= (int64_t{1} << (bits - 1));
        const bool carry = exactUnsigned < 0 || exactUnsigned > mask;
        const bool overflow =
            exactSigned < -(int64_t{1} << (bits - 1)) || exactSigned >= (int64_t{1} << (bits - 1));
        flags |=
            static_cast<uint16_t>((zero | negative << 1 | carry << 2 | overflow << 3) << shift);
    }
    return flags;
}

TEST_F(Arithmetic, AddAndSubAgreeWithWideArithmetic) {
    struct Form {
        const char* source;
        bool subtract, withCarry;
        uint32_t at;
    };
    // Each instruction placed once, run again and again from its address.
    const Form forms[] = {{"add d1,d0", false, false, org},
                          {"addc d1,d0", false, true, org + 0x10},
                          {"sub d1,d0", true, false, org + 0x20},
                          {"subc d1,d0", true, true, org + 0x30}};
    for (const Form& f : forms) {
        load(f.source, f.at);
    }
    const uint32_t values[] = {0,        1,        2,        0x7F,     0x80,     0xFF,     0x7FFE,
                               0x7FFF,   0x8000,   0x8001,   0xFFFE,   0xFFFF,   0x10000,  0x10001,
                               0x17FFF,  0x18000,  0x7FFFFF, 0x800000, 0x800001, 0xFF7FFF, 0xFF8000,
                               0xFFFFFE, 0xFFFFFF, 0x123456, 0xABCDEF, 0x00FFFF};
    Register& r = cpu->registers;
    for (const Form& f : forms) {
        for (uint32_t cf : {0u, 1u}) {
            const uint32_t cin = f.withCarry ? cf : 0;
            for (uint32_t a : values) {
                for (uint32_t b : values) {
                    r.pc = f.at;
                    r.d0 = a;
                    r.d1 = b;
                    // Every flag set beforehand, so each must be rewritten; cf is the carry-in.
                    r.psw = static_cast<uint16_t>(0xC3FB | (cf ? CF : 0));
                    step();
                    const uint32_t expected = (f.subtract ? a - b - cin : a + b + cin) & 0xFFFFFF;
                    ASSERT_EQ(r.d0, expected)
                        << f.source << std::hex << " a=0x" << a << " b=0x" << b << " cf=" << cf;
                    ASSERT_EQ(r.psw, 0xC300 | referenceFlags(f.subtract, a, b, cin))
                        << f.source << std::hex << " a=0x" << a << " b=0x" << b << " cf=" << cf;
                }
            }
        }
    }
}

} // namespace
