#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The one description of the MN10200 instruction set. The interpreter's dispatch tables, the
// assembler and the disassembler are all built from `encodings`, so a length or a charge can
// only be wrong in one place.
namespace isa {

// What an instruction does; the interpreter keys its handlers on it. Operand kinds and widths
// come from the encoding's Args.
enum class Op : uint8_t {
    Undefined,
    Page, // first byte of an extension page
    Load8s,
    Load8u,
    Load16s,
    Load24,
    Store8,
    Store16,
    Store24,
    MovImm,
    MovReg,
    MovToMdr,
    MovFromMdr,
    MovToPsw,
    MovFromPsw,
    Ext,
    Extx,
    Extxu,
    Extxb,
    Extxbu,
    Add,
    Addc,
    AddNf,
    Sub,
    Subc,
    SubSelf, // SUB Dm,Dm: zero with fixed flags
    Cmp,
    And,
    Or,
    Xor,
    Not,
    Btst,
    AndPsw,
    OrPsw,
    Rol,
    Ror,
    Asr,
    Lsr,
    Mul,
    Mulu,
    Divu,
    Bset,
    Bclr,
    Branch,
    Jmp,
    JmpReg,
    Jsr,
    JsrReg,
    Rts,
    Rti,
    Nop,
};

// Operand formats. The letter after the register says which field holds its number:
// m = bits 1-0, n = bits 3-2, i = bits 5-4 of the opcode byte (the second byte on a page).
enum class Arg : uint8_t {
    None,
    Dm,
    Dn,
    Am,
    An,
    Psw,
    Mdr,
    IndAn,    // (An)
    IdxDiAn,  // (Di,An)
    Disp8An,  // (d8,An)
    Disp16An, // (d16,An)
    Disp24An, // (d24,An)
    Abs16,    // (abs16), zero-extended
    Abs24,    // (abs24)
    ImmS8,    // sign-extended to 24 bits
    ImmU8,    // zero-extended
    ImmS16,
    ImmU16,
    Imm24,
    Rel8, // branch displacement from the next instruction
    Rel16,
    Rel24,
};

// Branch conditions, in the order of the first-byte table (0xE0 + cond) where one exists.
enum class Cond : uint8_t {
    Lt,
    Gt,
    Ge,
    Le,
    Cs,
    Hi,
    Cc,
    Ls,
    Eq,
    Ne,
    Always,
    Ltx,
    Gtx,
    Gex,
    Lex,
    Csx,
    Hix,
    Ccx,
    Lsx,
    Eqx,
    Nex,
    Vcx,
    Vsx,
    Ncx,
    Nsx,
    Vc,
    Vs,
    Nc,
    Ns,
    None,
};

struct Encoding {
    uint8_t page;  // 0 for the first-byte table, else the page's first byte
    uint8_t bits;  // the opcode byte (second byte on a page) with its fields cleared
    uint8_t mask;  // bits of the opcode byte that are fixed
    bool nEqualsM; // applies only when field n equals field m
    Op op;
    const char* mnemonic;
    Arg src, dst;      // operands in the order they are written; None when absent
    uint8_t length;    // bytes including page prefix and operand field
    uint8_t cycles;    // fixed charge, waits of data accesses come on top
    uint8_t cyclesAlt; // branch taken; JSR (An) served by the ROM entry
    Cond cond = Cond::None;
    bool chargeWaits = true; // false: data accesses cost no wait (JSR d24)
};

// Rows are searched in order; the first row that matches a byte is its encoding.
inline constexpr Encoding encodings[] = {
    // {page, bits, mask, nEqualsM, op, mnemonic, src, dst, length, cycles, cyclesAlt[, cond
    //  [, chargeWaits]]}
    // First-byte table.
    {0, 0x00, 0xF0, false, Op::Store16, "mov", Arg::Dm, Arg::IndAn, 1, 0, 0},
    {0, 0x10, 0xF0, false, Op::Store8, "movb", Arg::Dm, Arg::IndAn, 1, 0, 0},
    {0, 0x20, 0xF0, false, Op::Load16s, "mov", Arg::IndAn, Arg::Dm, 1, 0, 0},
    {0, 0x30, 0xF0, false, Op::Load8u, "movbu", Arg::IndAn, Arg::Dm, 1, 0, 0},
    {0, 0x40, 0xF0, false, Op::Store16, "mov", Arg::Dm, Arg::Disp8An, 2, 0, 0},
    {0, 0x50, 0xF0, false, Op::Store24, "mov", Arg::Am, Arg::Disp8An, 2, 0, 0},
    {0, 0x60, 0xF0, false, Op::Load16s, "mov", Arg::Disp8An, Arg::Dm, 2, 0, 0},
    {0, 0x70, 0xF0, false, Op::Load24, "mov", Arg::Disp8An, Arg::Am, 2, 0, 0},
    {0, 0x80, 0xF0, true, Op::MovImm, "mov", Arg::ImmS8, Arg::Dm, 2, 1, 0},
    {0, 0x80, 0xF0, false, Op::MovReg, "mov", Arg::Dn, Arg::Dm, 1, 1, 0},
    {0, 0x90, 0xF0, false, Op::Add, "add", Arg::Dn, Arg::Dm, 1, 1, 0},
    {0, 0xA0, 0xF0, true, Op::SubSelf, "sub", Arg::Dn, Arg::Dm, 1, 1, 0},
    {0, 0xA0, 0xF0, false, Op::Sub, "sub", Arg::Dn, Arg::Dm, 1, 1, 0},
    {0, 0xB0, 0xFC, false, Op::Extx, "extx", Arg::Dm, Arg::None, 1, 1, 0},
    {0, 0xB4, 0xFC, false, Op::Extxu, "extxu", Arg::Dm, Arg::None, 1, 1, 0},
    {0, 0xB8, 0xFC, false, Op::Extxb, "extxb", Arg::Dm, Arg::None, 1, 1, 0},
    {0, 0xBC, 0xFC, false, Op::Extxbu, "extxbu", Arg::Dm, Arg::None, 1, 1, 0},
    {0, 0xC0, 0xFC, false, Op::Store16, "mov", Arg::Dm, Arg::Abs16, 3, 0, 0},
    {0, 0xC4, 0xFC, false, Op::Store8, "movb", Arg::Dm, Arg::Abs16, 3, 0, 0},
    {0, 0xC8, 0xFC, false, Op::Load16s, "mov", Arg::Abs16, Arg::Dm, 3, 0, 0},
    {0, 0xCC, 0xFC, false, Op::Load8u, "movbu", Arg::Abs16, Arg::Dm, 3, 0, 0},
    {0, 0xD0, 0xFC, false, Op::Add, "add", Arg::ImmS8, Arg::Am, 2, 1, 0},
    {0, 0xD4, 0xFC, false, Op::Add, "add", Arg::ImmS8, Arg::Dm, 2, 1, 0},
    {0, 0xD8, 0xFC, false, Op::Cmp, "cmp", Arg::ImmS8, Arg::Dm, 2, 1, 0},
    {0, 0xDC, 0xFC, false, Op::MovImm, "mov", Arg::ImmU16, Arg::Am, 3, 1, 0},
    {0, 0xE0, 0xFF, false, Op::Branch, "blt", Arg::Rel8, Arg::None, 2, 1, 2, Cond::Lt},
    {0, 0xE1, 0xFF, false, Op::Branch, "bgt", Arg::Rel8, Arg::None, 2, 1, 2, Cond::Gt},
    {0, 0xE2, 0xFF, false, Op::Branch, "bge", Arg::Rel8, Arg::None, 2, 1, 2, Cond::Ge},
    {0, 0xE3, 0xFF, false, Op::Branch, "ble", Arg::Rel8, Arg::None, 2, 1, 2, Cond::Le},
    {0, 0xE4, 0xFF, false, Op::Branch, "bcs", Arg::Rel8, Arg::None, 2, 1, 2, Cond::Cs},
    {0, 0xE5, 0xFF, false, Op::Branch, "bhi", Arg::Rel8, Arg::None, 2, 1, 2, Cond::Hi},
    {0, 0xE6, 0xFF, false, Op::Branch, "bcc", Arg::Rel8, Arg::None, 2, 1, 2, Cond::Cc},
    {0, 0xE7, 0xFF, false, Op::Branch, "bls", Arg::Rel8, Arg::None, 2, 1, 2, Cond::Ls},
    {0, 0xE8, 0xFF, false, Op::Branch, "beq", Arg::Rel8, Arg::None, 2, 1, 2, Cond::Eq},
    {0, 0xE9, 0xFF, false, Op::Branch, "bne", Arg::Rel8, Arg::None, 2, 1, 2, Cond::Ne},
    {0, 0xEA, 0xFF, false, Op::Branch, "bra", Arg::Rel8, Arg::None, 2, 1, 2, Cond::Always},
    {0, 0xEB, 0xFF, false, Op::Rti, "rti", Arg::None, Arg::None, 1, 3, 0},
    {0, 0xEC, 0xFC, false, Op::Cmp, "cmp", Arg::ImmS16, Arg::Am, 3, 1, 0},
    {0, 0xF0, 0xFC, false, Op::Page, "", Arg::None, Arg::None, 2, 0, 0},
    {0, 0xF4, 0xFE, false, Op::Page, "", Arg::None, Arg::None, 2, 0, 0},
    {0, 0xF6, 0xFF, false, Op::Nop, "nop", Arg::None, Arg::None, 1, 1, 0},
    {0, 0xF7, 0xFF, false, Op::Page, "", Arg::None, Arg::None, 2, 0, 0},
    {0, 0xF8, 0xFC, false, Op::MovImm, "mov", Arg::ImmS16, Arg::Dm, 3, 1, 0},
    {0, 0xFC, 0xFF, false, Op::Jmp, "jmp", Arg::Rel16, Arg::None, 3, 2, 0},
    {0, 0xFD, 0xFF, false, Op::Jsr, "jsr", Arg::Rel16, Arg::None, 3, 2, 0},
    {0, 0xFE, 0xFF, false, Op::Rts, "rts", Arg::None, Arg::None, 1, 3, 0},

    // Page 0xF0: jumps through registers, bit operations, indexed byte moves.
    {0xF0, 0x00, 0xF3, false, Op::JmpReg, "jmp", Arg::IndAn, Arg::None, 2, 3, 0},
    {0xF0, 0x01, 0xF3, false, Op::JsrReg, "jsr", Arg::IndAn, Arg::None, 2, 3, 5},
    {0xF0, 0x20, 0xF0, false, Op::Bset, "bset", Arg::Dm, Arg::IndAn, 2, 3, 0},
    {0xF0, 0x30, 0xF0, false, Op::Bclr, "bclr", Arg::Dm, Arg::IndAn, 2, 3, 0},
    {0xF0, 0x40, 0xC0, false, Op::Load8s, "movb", Arg::IdxDiAn, Arg::Dm, 2, 1, 0},
    {0xF0, 0x80, 0xC0, false, Op::Load8u, "movbu", Arg::IdxDiAn, Arg::Dm, 2, 1, 0},
    {0xF0, 0xC0, 0xC0, false, Op::Store8, "movb", Arg::Dm, Arg::IdxDiAn, 2, 1, 0},

    // Page 0xF1: indexed 16- and 24-bit moves.
    {0xF1, 0x00, 0xC0, false, Op::Load24, "mov", Arg::IdxDiAn, Arg::Am, 2, 1, 0},
    {0xF1, 0x40, 0xC0, false, Op::Load16s, "mov", Arg::IdxDiAn, Arg::Dm, 2, 1, 0},
    {0xF1, 0x80, 0xC0, false, Op::Store24, "mov", Arg::Am, Arg::IdxDiAn, 2, 1, 0},
    {0xF1, 0xC0, 0xC0, false, Op::Store16, "mov", Arg::Dm, Arg::IdxDiAn, 2, 1, 0},

    // Page 0xF2: register to register between the two files.
    {0xF2, 0x00, 0xF0, false, Op::Add, "add", Arg::Dn, Arg::Am, 2, 4, 0},
    {0xF2, 0x10, 0xF0, false, Op::Sub, "sub", Arg::Dn, Arg::Am, 2, 4, 0},
    {0xF2, 0x20, 0xF0, false, Op::Cmp, "cmp", Arg::Dn, Arg::Am, 2, 4, 0},
    {0xF2, 0x30, 0xF0, false, Op::MovReg, "mov", Arg::Dn, Arg::Am, 2, 4, 0},
    {0xF2, 0x40, 0xF0, false, Op::Add, "add", Arg::An, Arg::Am, 2, 4, 0},
    {0xF2, 0x50, 0xF0, false, Op::Sub, "sub", Arg::An, Arg::Am, 2, 4, 0},
    {0xF2, 0x60, 0xF0, false, Op::Cmp, "cmp", Arg::An, Arg::Am, 2, 4, 0},
    {0xF2, 0x70, 0xF0, false, Op::MovReg, "mov", Arg::An, Arg::Am, 2, 4, 0},
    {0xF2, 0x80, 0xF0, false, Op::Addc, "addc", Arg::Dn, Arg::Dm, 2, 4, 0},
    {0xF2, 0x90, 0xF0, false, Op::Subc, "subc", Arg::Dn, Arg::Dm, 2, 4, 0},
    {0xF2, 0xC0, 0xF0, false, Op::Add, "add", Arg::An, Arg::Dm, 2, 4, 0},
    {0xF2, 0xD0, 0xF0, false, Op::Sub, "sub", Arg::An, Arg::Dm, 2, 4, 0},
    {0xF2, 0xE0, 0xF0, false, Op::Cmp, "cmp", Arg::An, Arg::Dm, 2, 4, 0},
    {0xF2, 0xF0, 0xF0, false, Op::MovReg, "mov", Arg::An, Arg::Dm, 2, 4, 0},

    // Page 0xF3: 16-bit logic, shifts, multiply and divide, mdr and psw.
    {0xF3, 0x00, 0xF0, false, Op::And, "and", Arg::Dn, Arg::Dm, 2, 2, 0},
    {0xF3, 0x10, 0xF0, false, Op::Or, "or", Arg::Dn, Arg::Dm, 2, 2, 0},
    {0xF3, 0x20, 0xF0, false, Op::Xor, "xor", Arg::Dn, Arg::Dm, 2, 2, 0},
    {0xF3, 0x30, 0xFC, false, Op::Rol, "rol", Arg::Dm, Arg::None, 2, 2, 0},
    {0xF3, 0x34, 0xFC, false, Op::Ror, "ror", Arg::Dm, Arg::None, 2, 2, 0},
    {0xF3, 0x38, 0xFC, false, Op::Asr, "asr", Arg::Dm, Arg::None, 2, 2, 0},
    {0xF3, 0x3C, 0xFC, false, Op::Lsr, "lsr", Arg::Dm, Arg::None, 2, 2, 0},
    {0xF3, 0x40, 0xF0, false, Op::Mul, "mul", Arg::Dn, Arg::Dm, 2, 12, 0},
    {0xF3, 0x50, 0xF0, false, Op::Mulu, "mulu", Arg::Dn, Arg::Dm, 2, 12, 0},
    {0xF3, 0x60, 0xF0, false, Op::Divu, "divu", Arg::Dn, Arg::Dm, 2, 13, 0},
    {0xF3, 0x90, 0xF0, false, Op::Cmp, "cmp", Arg::Dn, Arg::Dm, 2, 2, 0},
    {0xF3, 0xC0, 0xF3, false, Op::MovToMdr, "mov", Arg::Dn, Arg::Mdr, 2, 2, 0},
    {0xF3, 0xC1, 0xF3, false, Op::Ext, "ext", Arg::Dn, Arg::None, 2, 3, 0},
    {0xF3, 0xD0, 0xF3, false, Op::MovToPsw, "mov", Arg::Dn, Arg::Psw, 2, 3, 0},
    {0xF3, 0xE0, 0xFC, false, Op::MovFromMdr, "mov", Arg::Mdr, Arg::Dm, 2, 2, 0},
    {0xF3, 0xE4, 0xFC, false, Op::Not, "not", Arg::Dm, Arg::None, 2, 2, 0},
    {0xF3, 0xF0, 0xFC, false, Op::MovFromPsw, "mov", Arg::Psw, Arg::Dm, 2, 2, 0},

    // Page 0xF4: 24-bit fields, five bytes.
    {0xF4, 0x00, 0xF0, false, Op::Store16, "mov", Arg::Dm, Arg::Disp24An, 5, 2, 0},
    {0xF4, 0x10, 0xF0, false, Op::Store24, "mov", Arg::Am, Arg::Disp24An, 5, 2, 0},
    {0xF4, 0x20, 0xF0, false, Op::Store8, "movb", Arg::Dm, Arg::Disp24An, 5, 2, 0},
    {0xF4, 0x30, 0xF0, false, Op::Store24, "movx", Arg::Dm, Arg::Disp24An, 5, 2, 0},
    {0xF4, 0x40, 0xFC, false, Op::Store16, "mov", Arg::Dm, Arg::Abs24, 5, 2, 0},
    {0xF4, 0x44, 0xFC, false, Op::Store8, "movb", Arg::Dm, Arg::Abs24, 5, 2, 0},
    {0xF4, 0x50, 0xFC, false, Op::Store24, "mov", Arg::Am, Arg::Abs24, 5, 2, 0},
    {0xF4, 0x60, 0xFC, false, Op::Add, "add", Arg::Imm24, Arg::Dm, 5, 3, 0},
    {0xF4, 0x64, 0xFC, false, Op::Add, "add", Arg::Imm24, Arg::Am, 5, 3, 0},
    {0xF4, 0x68, 0xFC, false, Op::Sub, "sub", Arg::Imm24, Arg::Dm, 5, 3, 0},
    {0xF4, 0x6C, 0xFC, false, Op::Sub, "sub", Arg::Imm24, Arg::Am, 5, 3, 0},
    {0xF4, 0x70, 0xFC, false, Op::MovImm, "mov", Arg::Imm24, Arg::Dm, 5, 3, 0},
    {0xF4, 0x74, 0xFC, false, Op::MovImm, "mov", Arg::Imm24, Arg::Am, 5, 3, 0},
    {0xF4, 0x78, 0xFC, false, Op::Cmp, "cmp", Arg::Imm24, Arg::Dm, 5, 3, 0},
    {0xF4, 0x7C, 0xFC, false, Op::Cmp, "cmp", Arg::Imm24, Arg::Am, 5, 3, 0},
    {0xF4, 0x80, 0xF0, false, Op::Load16s, "mov", Arg::Disp24An, Arg::Dm, 5, 2, 0},
    {0xF4, 0x90, 0xF0, false, Op::Load8u, "movbu", Arg::Disp24An, Arg::Dm, 5, 2, 0},
    {0xF4, 0xA0, 0xF0, false, Op::Load8s, "movb", Arg::Disp24An, Arg::Dm, 5, 2, 0},
    {0xF4, 0xB0, 0xF0, false, Op::Load24, "movx", Arg::Disp24An, Arg::Dm, 5, 2, 0},
    {0xF4, 0xC0, 0xFC, false, Op::Load16s, "mov", Arg::Abs24, Arg::Dm, 5, 2, 0},
    {0xF4, 0xC4, 0xFC, false, Op::Load8s, "movb", Arg::Abs24, Arg::Dm, 5, 2, 0},
    {0xF4, 0xC8, 0xFC, false, Op::Load8u, "movbu", Arg::Abs24, Arg::Dm, 5, 2, 0},
    {0xF4, 0xD0, 0xFC, false, Op::Load24, "mov", Arg::Abs24, Arg::Am, 5, 2, 0},
    {0xF4, 0xE0, 0xFF, false, Op::Jmp, "jmp", Arg::Rel24, Arg::None, 5, 4, 0},
    {0xF4, 0xE1, 0xFF, false, Op::Jsr, "jsr", Arg::Rel24, Arg::None, 5, 5, 0, Cond::None, false},
    {0xF4, 0xF0, 0xF0, false, Op::Load24, "mov", Arg::Disp24An, Arg::Am, 5, 2, 0},

    // Page 0xF5: 8-bit fields, three bytes.
    {0xF5, 0x00, 0xFC, false, Op::And, "and", Arg::ImmU8, Arg::Dm, 3, 2, 0},
    {0xF5, 0x04, 0xFC, false, Op::Btst, "btst", Arg::ImmU8, Arg::Dm, 3, 2, 0},
    {0xF5, 0x08, 0xFC, false, Op::Or, "or", Arg::ImmU8, Arg::Dm, 3, 2, 0},
    {0xF5, 0x0C, 0xFC, false, Op::AddNf, "addnf", Arg::ImmS8, Arg::Am, 3, 2, 0},
    {0xF5, 0x10, 0xF0, false, Op::Store8, "movb", Arg::Dm, Arg::Disp8An, 3, 1, 0},
    {0xF5, 0x20, 0xF0, false, Op::Load8s, "movb", Arg::Disp8An, Arg::Dm, 3, 1, 0},
    {0xF5, 0x30, 0xF0, false, Op::Load8u, "movbu", Arg::Disp8An, Arg::Dm, 3, 1, 0},
    {0xF5, 0x50, 0xF0, false, Op::Store24, "movx", Arg::Dm, Arg::Disp8An, 3, 1, 0},
    {0xF5, 0x70, 0xF0, false, Op::Load24, "movx", Arg::Disp8An, Arg::Dm, 3, 1, 0},
    {0xF5, 0xE0, 0xFF, false, Op::Branch, "bltx", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Ltx},
    {0xF5, 0xE1, 0xFF, false, Op::Branch, "bgtx", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Gtx},
    {0xF5, 0xE2, 0xFF, false, Op::Branch, "bgex", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Gex},
    {0xF5, 0xE3, 0xFF, false, Op::Branch, "blex", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Lex},
    {0xF5, 0xE4, 0xFF, false, Op::Branch, "bcsx", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Csx},
    {0xF5, 0xE5, 0xFF, false, Op::Branch, "bhix", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Hix},
    {0xF5, 0xE6, 0xFF, false, Op::Branch, "bccx", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Ccx},
    {0xF5, 0xE7, 0xFF, false, Op::Branch, "blsx", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Lsx},
    {0xF5, 0xE8, 0xFF, false, Op::Branch, "beqx", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Eqx},
    {0xF5, 0xE9, 0xFF, false, Op::Branch, "bnex", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Nex},
    {0xF5, 0xEC, 0xFF, false, Op::Branch, "bvcx", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Vcx},
    {0xF5, 0xED, 0xFF, false, Op::Branch, "bvsx", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Vsx},
    {0xF5, 0xEE, 0xFF, false, Op::Branch, "bncx", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Ncx},
    {0xF5, 0xEF, 0xFF, false, Op::Branch, "bnsx", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Nsx},
    {0xF5, 0xFC, 0xFF, false, Op::Branch, "bvc", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Vc},
    {0xF5, 0xFD, 0xFF, false, Op::Branch, "bvs", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Vs},
    {0xF5, 0xFE, 0xFF, false, Op::Branch, "bnc", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Nc},
    {0xF5, 0xFF, 0xFF, false, Op::Branch, "bns", Arg::Rel8, Arg::None, 3, 2, 3, Cond::Ns},

    // Page 0xF7: 16-bit fields, four bytes.
    {0xF7, 0x00, 0xFC, false, Op::And, "and", Arg::ImmU16, Arg::Dm, 4, 2, 0},
    {0xF7, 0x04, 0xFC, false, Op::Btst, "btst", Arg::ImmU16, Arg::Dm, 4, 2, 0},
    {0xF7, 0x08, 0xFC, false, Op::Add, "add", Arg::ImmS16, Arg::Am, 4, 2, 0},
    {0xF7, 0x0C, 0xFC, false, Op::Sub, "sub", Arg::ImmS16, Arg::Am, 4, 2, 0},
    {0xF7, 0x10, 0xFF, false, Op::AndPsw, "and", Arg::ImmU16, Arg::Psw, 4, 3, 0},
    {0xF7, 0x14, 0xFF, false, Op::OrPsw, "or", Arg::ImmU16, Arg::Psw, 4, 3, 0},
    {0xF7, 0x18, 0xFC, false, Op::Add, "add", Arg::ImmS16, Arg::Dm, 4, 2, 0},
    {0xF7, 0x1C, 0xFC, false, Op::Sub, "sub", Arg::ImmS16, Arg::Dm, 4, 2, 0},
    {0xF7, 0x20, 0xFC, false, Op::Store24, "mov", Arg::Am, Arg::Abs16, 4, 1, 0},
    {0xF7, 0x30, 0xFC, false, Op::Load24, "mov", Arg::Abs16, Arg::Am, 4, 1, 0},
    {0xF7, 0x40, 0xFC, false, Op::Or, "or", Arg::ImmU16, Arg::Dm, 4, 2, 0},
    {0xF7, 0x48, 0xFC, false, Op::Cmp, "cmp", Arg::ImmS16, Arg::Dm, 4, 2, 0},
    {0xF7, 0x4C, 0xFC, false, Op::Xor, "xor", Arg::ImmU16, Arg::Dm, 4, 2, 0},
    {0xF7, 0x50, 0xF0, false, Op::Load8u, "movbu", Arg::Disp16An, Arg::Dm, 4, 1, 0},
    {0xF7, 0x60, 0xF0, false, Op::Store24, "movx", Arg::Dm, Arg::Disp16An, 4, 1, 0},
    {0xF7, 0x70, 0xF0, false, Op::Load24, "movx", Arg::Disp16An, Arg::Dm, 4, 1, 0},
    {0xF7, 0x80, 0xF0, false, Op::Store16, "mov", Arg::Dm, Arg::Disp16An, 4, 1, 0},
    {0xF7, 0x90, 0xF0, false, Op::Store8, "movb", Arg::Dm, Arg::Disp16An, 4, 1, 0},
    {0xF7, 0xA0, 0xF0, false, Op::Store24, "mov", Arg::Am, Arg::Disp16An, 4, 1, 0},
    {0xF7, 0xB0, 0xF0, false, Op::Load24, "mov", Arg::Disp16An, Arg::Am, 4, 1, 0},
    {0xF7, 0xC0, 0xF0, false, Op::Load16s, "mov", Arg::Disp16An, Arg::Dm, 4, 1, 0},
    {0xF7, 0xD0, 0xF0, false, Op::Load8s, "movb", Arg::Disp16An, Arg::Dm, 4, 1, 0},
};

inline constexpr std::size_t encodingCount = sizeof(encodings) / sizeof(encodings[0]);

// Register fields of an opcode byte (the second byte on a page).
inline constexpr unsigned fieldM(unsigned byte) {
    return byte & 3u;
}
inline constexpr unsigned fieldN(unsigned byte) {
    return (byte >> 2) & 3u;
}
inline constexpr unsigned fieldI(unsigned byte) {
    return (byte >> 4) & 3u;
}

// Width in bytes of the operand field that follows the opcode bytes (0 when none).
constexpr unsigned fieldBytes(Arg a) {
    switch (a) {
    case Arg::Disp8An:
    case Arg::ImmS8:
    case Arg::ImmU8:
    case Arg::Rel8:
        return 1;
    case Arg::Disp16An:
    case Arg::Abs16:
    case Arg::ImmS16:
    case Arg::ImmU16:
    case Arg::Rel16:
        return 2;
    case Arg::Disp24An:
    case Arg::Abs24:
    case Arg::Imm24:
    case Arg::Rel24:
        return 3;
    default:
        return 0;
    }
}

constexpr unsigned fieldBytes(const Encoding& e) {
    return fieldBytes(e.src) + fieldBytes(e.dst);
}

// The helpers below are inlined early, so that the interpreter's handlers show plain
// arithmetic, not calls, when the compiler lays out their branches.

// The operand field at p: `bytes` bytes (0 to 3), little-endian.
[[gnu::always_inline]] constexpr uint32_t readField(const uint8_t* p, unsigned bytes) {
    if (bytes == 0) {
        return 0;
    }
    uint32_t v = p[0];
    if (bytes > 1) {
        v |= static_cast<uint32_t>(p[1]) << 8;
    }
    if (bytes > 2) {
        v |= static_cast<uint32_t>(p[2]) << 16;
    }
    return v;
}

// The low 8, 16 or 24 bits of v as a signed number.
[[gnu::always_inline]] constexpr int32_t signedBits(uint32_t v, unsigned bits) {
    if (bits == 8) {
        return static_cast<int8_t>(v);
    }
    if (bits == 16) {
        return static_cast<int16_t>(v);
    }
    return static_cast<int32_t>(((v & 0xFFFFFFu) ^ 0x800000u) - 0x800000u);
}

// Sign extension to 24 bits: how 8- and 16-bit immediates and loads become register values.
[[gnu::always_inline]] constexpr uint32_t sx8(uint32_t v) {
    return static_cast<uint32_t>(signedBits(v, 8)) & 0xFFFFFFu;
}
[[gnu::always_inline]] constexpr uint32_t sx16(uint32_t v) {
    return static_cast<uint32_t>(signedBits(v, 16)) & 0xFFFFFFu;
}
// Sign extension to 32 bits: a displacement of `bits` bits as the addend of address and
// branch arithmetic, which wraps at 2^32.
[[gnu::always_inline]] constexpr uint32_t sx32(uint32_t v, unsigned bits) {
    return static_cast<uint32_t>(signedBits(v, bits));
}

namespace detail {

// The row of every byte of one table (the first row that matches it), -1 where none does.
// Built row by row rather than byte by byte, so that it stays cheap to evaluate.
constexpr std::array<int16_t, 256> rowsOf(uint8_t page) {
    std::array<int16_t, 256> rows{};
    rows.fill(-1);
    // Later rows first, so that earlier rows overwrite them.
    for (std::size_t k = encodingCount; k-- > 0;) {
        const Encoding& e = encodings[k];
        if (e.page != page) {
            continue;
        }
        const unsigned free = ~e.mask & 0xFFu;
        for (unsigned f = free;; f = (f - 1) & free) {
            const unsigned byte = e.bits | f;
            if (!e.nEqualsM || fieldN(byte) == fieldM(byte)) {
                rows[byte] = static_cast<int16_t>(k);
            }
            if (f == 0) {
                break;
            }
        }
    }
    return rows;
}

// Each row's fixed bits lie under its mask.
constexpr bool wellFormed() {
    for (const Encoding& e : encodings) {
        if ((e.bits & ~e.mask) != 0) {
            return false;
        }
    }
    return true;
}
static_assert(wellFormed(), "a row has fixed bits outside its mask");

inline constexpr std::array<int16_t, 256> firstRows = rowsOf(0);

constexpr bool opensPage(unsigned byte) {
    const int row = firstRows[byte & 0xFFu];
    return row >= 0 && encodings[row].op == Op::Page;
}

constexpr std::size_t countPages() {
    std::size_t n = 0;
    for (unsigned b = 0; b < 256; ++b) {
        n += opensPage(b) ? 1 : 0;
    }
    return n;
}

} // namespace detail

// The extension pages: the first bytes whose row opens a page, in ascending order.
inline constexpr std::array<uint8_t, detail::countPages()> pages = [] {
    std::array<uint8_t, detail::countPages()> p{};
    std::size_t n = 0;
    for (unsigned b = 0; b < 256; ++b) {
        if (detail::opensPage(b)) {
            p[n++] = static_cast<uint8_t>(b);
        }
    }
    return p;
}();

inline constexpr bool isPage(unsigned byte) {
    return detail::opensPage(byte);
}

// Position of a page prefix in `pages`, -1 for any other byte.
constexpr int pageIndex(unsigned byte) {
    for (std::size_t k = 0; k < pages.size(); ++k) {
        if (pages[k] == byte) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

namespace detail {

constexpr bool rowsOnPages() {
    for (const Encoding& e : encodings) {
        if (e.page != 0 && pageIndex(e.page) < 0) {
            return false;
        }
    }
    return true;
}
static_assert(rowsOnPages(), "a row lies on a page that no first byte opens");

// Table 0 is the first byte's, table k + 1 that of pages[k].
inline constexpr std::array<std::array<int16_t, 256>, pages.size() + 1> rowTables = [] {
    std::array<std::array<int16_t, 256>, pages.size() + 1> t{};
    t[0] = firstRows;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        t[k + 1] = rowsOf(pages[k]);
    }
    return t;
}();

} // namespace detail

// Index into `encodings` of the row for `byte` on `page` (0 = first byte), or -1: undefined.
constexpr int findEncoding(uint8_t page, uint8_t byte) {
    if (page == 0) {
        return detail::rowTables[0][byte];
    }
    const int k = pageIndex(page);
    return k < 0 ? -1 : detail::rowTables[static_cast<std::size_t>(k) + 1][byte];
}

// The operand shapes the assembler sees in source text; each Arg belongs to one.
enum class Shape : uint8_t { None, RegD, RegA, Psw, Mdr, Ind, Index, Disp, Abs, Imm };

constexpr Shape shapeOf(Arg a) {
    switch (a) {
    case Arg::None:
        return Shape::None;
    case Arg::Dm:
    case Arg::Dn:
        return Shape::RegD;
    case Arg::Am:
    case Arg::An:
        return Shape::RegA;
    case Arg::Psw:
        return Shape::Psw;
    case Arg::Mdr:
        return Shape::Mdr;
    case Arg::IndAn:
        return Shape::Ind;
    case Arg::IdxDiAn:
        return Shape::Index;
    case Arg::Disp8An:
    case Arg::Disp16An:
    case Arg::Disp24An:
        return Shape::Disp;
    case Arg::Abs16:
    case Arg::Abs24:
        return Shape::Abs;
    default:
        return Shape::Imm;
    }
}

// Whether the value written in source fits the field of kind `a`. For branches `value` is the
// target address and `next` the address after the instruction. On success *raw holds the bits
// to store in the field.
bool fits(Arg a, int64_t value, uint32_t next, uint32_t* raw);

// The value the field means, as source text writes it (signed where the field is signed,
// the absolute target for branches).
int64_t fieldValue(Arg a, uint32_t raw, uint32_t next);

} // namespace isa
