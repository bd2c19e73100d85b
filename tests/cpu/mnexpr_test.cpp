#include "cpu/cpu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

enum class Op {
    Add,
    Addc,
    Sub,
    Subc,
    Addnf,
    And,
    Or,
    Xor,
    Not,
    Asr,
    Lsr,
    Ror,
    Rol,
    Mul,
    Mulu,
    Divu,
    Ext,
    Bset,
    Bclr
};

const char* name(Op op) {
    static const char* const names[] = {"add",  "addc", "sub", "subc", "addnf", "_and", "_or",
                                        "_xor", "_not", "asr", "lsr",  "ror",   "rol",  "mul",
                                        "mulu", "divu", "ext", "bset", "bclr"};
    return names[static_cast<int>(op)];
}

constexpr uint16_t ZF = Register::ZF, NF = Register::NF, CF = Register::CF, VF = Register::VF;
constexpr uint16_t ZX = Register::ZX, NX = Register::NX, CX = Register::CX, VX = Register::VX;

class Arithmetic : public ::testing::Test {
protected:
    static constexpr unsigned long byteAddress = 0x4321;

    unsigned char* ram() { return device.data(); }

    // For bset and bclr, a is the mask, b the byte in memory and the result the byte after.
    uint32_t run(Op op, uint32_t a, uint32_t b) {
        switch (op) {
        case Op::Add:
            return cpu.add(a, b);
        case Op::Addc:
            return cpu.addc(a, b);
        case Op::Sub:
            return cpu.sub(a, b);
        case Op::Subc:
            return cpu.subc(a, b);
        case Op::Addnf:
            return cpu.addnf(a, b);
        case Op::And:
            return cpu._and(a, b);
        case Op::Or:
            return cpu._or(a, b);
        case Op::Xor:
            return cpu._xor(a, b);
        case Op::Not:
            return cpu._not(a);
        case Op::Asr:
            return cpu.asr(a);
        case Op::Lsr:
            return cpu.lsr(a);
        case Op::Ror:
            return cpu.ror(a);
        case Op::Rol:
            return cpu.rol(a);
        case Op::Mul:
            return cpu.mul(a, b);
        case Op::Mulu:
            return cpu.mulu(a, b);
        case Op::Divu:
            return cpu.divu(a, b);
        case Op::Ext:
            return cpu.ext(a);
        case Op::Bset:
        case Op::Bclr:
            ram()[byteAddress] = static_cast<unsigned char>(b);
            op == Op::Bset ? cpu.bset(a, byteAddress) : cpu.bclr(a, byteAddress);
            return ram()[byteAddress];
        }
        return 0;
    }

    Memory device;
    MemoryForCpu memory{device, nullptr, nullptr, nullptr};
    Cpu cpu{0x10000, 0x8000, nullptr, &memory};
};

// Old psw values carry bits 8-15 to show that no operation touches them.
TEST_F(Arithmetic, FlagRules) {
    struct Case {
        Op op;
        uint32_t a, b;
        uint16_t psw, mdr;
        uint32_t result;
        uint16_t pswAfter, mdrAfter;
    };
    const Case cases[] = {
        // Addition: carries and overflows of both widths.
        {Op::Add, 0xFFFFFF, 1, 0xFF00, 0, 0, 0xFF00 | ZF | CF | ZX | CX, 0},
        {Op::Add, 0xFFFFFF, 1, 0x5AFF, 0, 0, 0x5A00 | ZF | CF | ZX | CX, 0},
        {Op::Add, 0x7FFF, 1, 0x1200, 0, 0x8000, 0x1200 | NF | VF, 0},
        {Op::Add, 0x7FFFFF, 1, 0x3400, 0, 0x800000, 0x3400 | ZF | CF | NX | VX, 0},
        {Op::Add, 0x800000, 0x800000, 0x0100, 0, 0, 0x0100 | ZF | ZX | CX | VX, 0},
        {Op::Add, 0xFFFF, 0xFFFF, 0x8000, 0, 0x1FFFE, 0x8000 | NF | CF, 0},
        {Op::Add, 5, 0xFFFF, 0x0004, 0, 0x10004, CF, 0}, // add ignores the carry
        {Op::Addc, 5, 0xFFFF, 0x8004, 0, 0x10005, 0x8000 | CF, 0},
        {Op::Addc, 0xFFFF, 1, 0x8000, 0, 0x10000, 0x8000 | ZF | CF, 0},
        {Op::Addc, 0xFFFFFF, 0, 0x00FF, 0, 0, ZF | CF | ZX | CX, 0},
        {Op::Addc, 0x7FFE, 1, 0x0004, 0, 0x8000, NF | VF, 0},
        // Subtraction: borrows and overflows of both widths.
        {Op::Sub, 0x10, 0x100010, 0x3300, 0, 0xF00000, 0x3300 | ZF | NX | CX, 0},
        {Op::Sub, 0x8000, 1, 0x0100, 0, 0x7FFF, 0x0100 | VF, 0},
        {Op::Sub, 0x800000, 1, 0x0200, 0, 0x7FFFFF, 0x0200 | CF | NF | VX, 0},
        {Op::Sub, 0x123456, 0x123456, 0xFFFF, 0, 0, 0xFF00 | ZF | ZX, 0},
        {Op::Sub, 5, 4, 0x0004, 0, 1, 0, 0}, // sub ignores the borrow
        {Op::Subc, 5, 0xFFFF, 0x4004, 0, 0xFF0005, 0x4000 | CF | NX | CX, 0},
        {Op::Subc, 0, 0, 0x0004, 0, 0xFFFFFF, CF | NF | CX | NX, 0},
        {Op::Subc, 0x8000, 0, 0x0004, 0, 0x7FFF, VF, 0},
        {Op::Subc, 1, 0, 0x00FF, 0, 0, ZF | ZX, 0}, // zf describes this result alone
        {Op::Addnf, 0xFFFFFF, 2, 0x12FF, 0, 1, 0x12FF, 0},
        // Logic: 16-bit zf and nf, cf and vf cleared, 24-bit flags kept.
        {Op::And, 0x12F0F0, 0xFF0F0F, 0xABFF, 0, 0x120000, 0xABF0 | ZF, 0},
        {Op::Or, 0, 0x8000, 0x0000, 0, 0x8000, NF, 0},
        {Op::Xor, 0xFF8000, 0x8000, 0x000E, 0, 0xFF0000, ZF, 0},
        {Op::Not, 0x12FFFF, 0, 0x0400, 0, 0x120000, 0x0400 | ZF, 0},
        {Op::Not, 0x120000, 0, 0x00F1, 0, 0x12FFFF, 0x00F0 | NF, 0},
        // Shifts of the low 16 bits.
        {Op::Asr, 0x128001, 0, 0x0000, 0, 0x12C000, CF | NF, 0},
        {Op::Asr, 0x120002, 0, 0x00FF, 0, 0x120001, 0x00F0, 0},
        {Op::Lsr, 0x128001, 0, 0x00F8, 0, 0x124000, 0x00F0 | CF, 0},
        {Op::Lsr, 0xFF0001, 0, 0x0000, 0, 0xFF0000, ZF | CF, 0},
        {Op::Rol, 0x008000, 0, 0x0000, 0, 0, CF | ZF, 0},
        {Op::Rol, 0x124001, 0, 0x0404, 0, 0x128003, 0x0400 | NF, 0},
        {Op::Ror, 0x000001, 0, 0x0004, 0, 0x8000, CF | NF, 0},
        {Op::Ror, 0x120002, 0, 0x900B, 0, 0x120001, 0x9000, 0},
        // Multiplication: product's high half to mdr, cf and 24-bit flags kept.
        {Op::Mul, 0xFFFF, 2, 0x00FF, 0, 0xFFFFFE, 0x00F4 | NF, 0xFFFF},
        {Op::Mul, 0x8000, 0x8000, 0x0100, 0, 0, 0x0100 | ZF, 0x4000},
        {Op::Mul, 0x7FFF, 0xFFFF, 0x0000, 0, 0xFF8001, NF, 0xFFFF},
        {Op::Mul, 0x120003, 0x340004, 0x000B, 0x5555, 12, 0, 0},
        {Op::Mulu, 0xFFFF, 0xFFFF, 0x0200, 0, 0xFE0001, 0x0200 | NF, 0xFFFE},
        {Op::Mulu, 0x100, 0x100, 0x000E, 0, 0x010000, CF | ZF, 1},
        // Division: mdr:a16 / b16.
        {Op::Divu, 0x1234, 0, 0x0F55, 0x1234, 0, 0x0F55 | VF, 0x1234},
        {Op::Divu, 0, 1, 0x0001, 1, 0, ZF | VF, 0},
        {Op::Divu, 100, 7, 0x00FB, 0, 14, CX | VX, 2},
        {Op::Divu, 0xFFFF, 0xFFFF, 0x0004, 0x7FFF, 0x8000, CF | NF, 0x7FFF},
        {Op::Divu, 0, 5, 0x7700, 0, 0, 0x7700 | ZF, 0},
        {Op::Divu, 0x120064, 0xAB0007, 0, 0, 14, 0, 2}, // only the low 16 bits count
        // Sign of the low half for mdr; no flag changes.
        {Op::Ext, 0x8000, 0, 0xAA55, 0x1111, 0xFFFF, 0xAA55, 0x1111},
        {Op::Ext, 0x127FFF, 0, 0xAA55, 0x1111, 0, 0xAA55, 0x1111},
        // Bit set and clear: zf tells the tested bits were clear.
        {Op::Bset, 0x01, 0x00, 0x01FE, 0, 0x01, 0x01F0 | ZF, 0},
        {Op::Bset, 0x01, 0x01, 0x01F1, 0, 0x01, 0x01F0, 0},
        {Op::Bclr, 0x80, 0xFF, 0x0201, 0, 0x7F, 0x0200, 0},
        {Op::Bclr, 0x80, 0x00, 0x020E, 0, 0x00, 0x0200 | ZF, 0},
    };
    for (const Case& c : cases) {
        cpu.registers.psw = c.psw;
        cpu.registers.mdr = c.mdr;
        const uint32_t result = run(c.op, c.a, c.b);
        SCOPED_TRACE(::testing::Message() << name(c.op) << std::hex << " a=0x" << c.a << " b=0x"
                                          << c.b << " psw=0x" << c.psw << " mdr=0x" << c.mdr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(cpu.registers.psw, c.pswAfter);
        EXPECT_EQ(cpu.registers.mdr, c.mdrAfter);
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
    const uint32_t values[] = {0,        1,        2,        0x7F,     0x80,     0xFF,     0x7FFE,
                               0x7FFF,   0x8000,   0x8001,   0xFFFE,   0xFFFF,   0x10000,  0x10001,
                               0x17FFF,  0x18000,  0x7FFFFF, 0x800000, 0x800001, 0xFF7FFF, 0xFF8000,
                               0xFFFFFE, 0xFFFFFF, 0x123456, 0xABCDEF, 0x00FFFF};
    for (Op op : {Op::Add, Op::Addc, Op::Sub, Op::Subc}) {
        const bool subtract = op == Op::Sub || op == Op::Subc;
        const bool withCarry = op == Op::Addc || op == Op::Subc;
        for (uint32_t cf : {0u, 1u}) {
            const uint32_t cin = withCarry ? cf : 0;
            for (uint32_t a : values) {
                for (uint32_t b : values) {
                    // Every flag set beforehand, so each must be rewritten; cf is the carry-in.
                    cpu.registers.psw = static_cast<uint16_t>(0xC3FB | (cf ? CF : 0));
                    const uint32_t result = run(op, a, b);
                    const uint32_t expected = (subtract ? a - b - cin : a + b + cin) & 0xFFFFFF;
                    ASSERT_EQ(result, expected)
                        << name(op) << std::hex << " a=0x" << a << " b=0x" << b << " cf=" << cf;
                    ASSERT_EQ(cpu.registers.psw, 0xC300 | referenceFlags(subtract, a, b, cin))
                        << name(op) << std::hex << " a=0x" << a << " b=0x" << b << " cf=" << cf;
                }
            }
        }
    }
}

} // namespace
