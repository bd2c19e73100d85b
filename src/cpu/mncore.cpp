// The interpreter: one handler per opcode byte of every table, generated at compile time from
// the instruction-set description, so each handler's length and fixed charge are constants
// taken from the same rows the assembler and the disassembler use.
#include "cpu/cpu.h"

#include "isa/isa.h"
#include "main/throwable.h"
#include "memory/memory.h"

#include <array>
#include <cstdint>
#include <utility>

// The handlers' door to the CPU's private state.
struct MnCore {
    static void served(Cpu& cpu) { cpu.serviceServed = true; }

    // Data accesses of N bytes: plain device RAM directly, everything else through the view.
    template <int N> [[gnu::always_inline]] static bool direct(const Cpu& cpu, uint32_t a) {
        return a - cpu.directLow < cpu.directHigh - cpu.directLow - (N - 1);
    }
    template <int N> [[gnu::always_inline]] static uint32_t load(Cpu& cpu, uint32_t a) {
        if constexpr (N > 1) {
            cpu.memory->warnOddAddress(a);
        }
        if (direct<N>(cpu, a)) [[likely]] {
            const unsigned char* p = Memory::main_memory + a;
            uint32_t v = p[0];
            if constexpr (N > 1) {
                v |= static_cast<uint32_t>(p[1]) << 8;
            }
            if constexpr (N > 2) {
                v |= static_cast<uint32_t>(p[2]) << 16;
            }
            return v;
        }
        if constexpr (N == 1) {
            return static_cast<uint32_t>(cpu.memory->read8_0e(a));
        } else if constexpr (N == 2) {
            return static_cast<uint32_t>(cpu.memory->read16_0e(a));
        } else {
            return static_cast<uint32_t>(cpu.memory->read24(a));
        }
    }
    template <int N> [[gnu::always_inline]] static void store(Cpu& cpu, uint32_t a, uint32_t v) {
        if constexpr (N > 1) {
            cpu.memory->warnOddAddress(a);
        }
        if (direct<N>(cpu, a)) [[likely]] {
            unsigned char* p = Memory::main_memory + a;
            p[0] = static_cast<unsigned char>(v);
            if constexpr (N > 1) {
                p[1] = static_cast<unsigned char>(v >> 8);
            }
            if constexpr (N > 2) {
                p[2] = static_cast<unsigned char>(v >> 16);
            }
            return;
        }
        if constexpr (N == 1) {
            cpu.memory->write8(a, v);
        } else if constexpr (N == 2) {
            cpu.memory->write16(a, v);
        } else {
            cpu.memory->write24(a, v);
        }
    }
};

namespace {

using isa::Arg;
using isa::Cond;
using isa::Op;

// What the run loop keeps in host registers rather than in the Cpu: pc, the cycle budget and
// whether a jsr (An) was served. Written back to the Cpu before anything outside the loop can
// look at it (services, fault reports, the end of the loop).
struct Ctx {
    uint32_t pc;
    int32_t cycles;
    bool stop;
};

constexpr int W(uint32_t address, int size) {
    return MemoryForCpu::waitCycles(address, size);
}

template <unsigned K> [[gnu::always_inline]] inline uint32_t& dreg(Register& r) {
    if constexpr (K == 0) {
        return r.d0;
    } else if constexpr (K == 1) {
        return r.d1;
    } else if constexpr (K == 2) {
        return r.d2;
    } else {
        return r.d3;
    }
}

template <unsigned K> [[gnu::always_inline]] inline uint32_t& areg(Register& r) {
    if constexpr (K == 0) {
        return r.a0;
    } else if constexpr (K == 1) {
        return r.a1;
    } else if constexpr (K == 2) {
        return r.a2;
    } else {
        return r.a3;
    }
}

// The register an operand of kind A names in opcode byte B.
template <Arg A, unsigned B> [[gnu::always_inline]] inline uint32_t& reg(Register& r) {
    if constexpr (A == Arg::Dm) {
        return dreg<B & 3>(r);
    } else if constexpr (A == Arg::Dn) {
        return dreg<(B >> 2) & 3>(r);
    } else if constexpr (A == Arg::Am) {
        return areg<B & 3>(r);
    } else {
        static_assert(A == Arg::An);
        return areg<(B >> 2) & 3>(r);
    }
}

constexpr bool isRegister(Arg a) {
    return a == Arg::Dm || a == Arg::Dn || a == Arg::Am || a == Arg::An;
}

// Value of a source operand: a register or the extended immediate.
template <Arg A, unsigned B> [[gnu::always_inline]] inline uint32_t value(Register& r, uint32_t raw) {
    if constexpr (isRegister(A)) {
        return reg<A, B>(r);
    } else if constexpr (A == Arg::ImmS8) {
        return isa::sx8(raw);
    } else if constexpr (A == Arg::ImmS16) {
        return isa::sx16(raw);
    } else {
        return raw; // zero-extended 8/16 bits, or 24 bits as they are
    }
}

// Effective address of a memory operand; sums are 32-bit and not reduced to 24 bits.
template <Arg A, unsigned B> [[gnu::always_inline]] inline uint32_t ea(Register& r, uint32_t raw) {
    constexpr unsigned n = (B >> 2) & 3, i = (B >> 4) & 3;
    if constexpr (A == Arg::IndAn) {
        return areg<n>(r);
    } else if constexpr (A == Arg::IdxDiAn) {
        return areg<n>(r) + dreg<i>(r);
    } else if constexpr (A == Arg::Disp8An) {
        return areg<n>(r) + static_cast<uint32_t>(static_cast<int8_t>(raw));
    } else if constexpr (A == Arg::Disp16An) {
        return areg<n>(r) + static_cast<uint32_t>(static_cast<int16_t>(raw));
    } else if constexpr (A == Arg::Disp24An) {
        return areg<n>(r) + ((raw ^ 0x800000u) - 0x800000u);
    } else {
        static_assert(A == Arg::Abs16 || A == Arg::Abs24);
        return raw;
    }
}

template <Cond C> [[gnu::always_inline]] inline bool taken(uint16_t psw) {
    const bool z = psw & Register::ZF, n = psw & Register::NF, c = psw & Register::CF,
               v = psw & Register::VF;
    const bool zx = psw & Register::ZX, nx = psw & Register::NX, cx = psw & Register::CX,
               vx = psw & Register::VX;
    switch (C) {
    case Cond::Lt:
        return n != v;
    case Cond::Gt:
        return !z && n == v;
    case Cond::Ge:
        return n == v;
    case Cond::Le:
        return z || n != v;
    case Cond::Cs:
        return c;
    case Cond::Hi:
        return !c && !z;
    case Cond::Cc:
        return !c;
    case Cond::Ls:
        return c || z;
    case Cond::Eq:
        return z;
    case Cond::Ne:
        return !z;
    case Cond::Always:
        return true;
    case Cond::Ltx:
        return nx != vx;
    case Cond::Gtx:
        return !zx && nx == vx;
    case Cond::Gex:
        return nx == vx;
    case Cond::Lex:
        return zx || nx != vx;
    case Cond::Csx:
        return cx;
    case Cond::Hix:
        return !cx && !zx;
    case Cond::Ccx:
        return !cx;
    case Cond::Lsx:
        return cx || zx;
    case Cond::Eqx:
        return zx;
    case Cond::Nex:
        return !zx;
    case Cond::Vcx:
        return !vx;
    case Cond::Vsx:
        return vx;
    case Cond::Ncx:
        return !nx;
    case Cond::Nsx:
        return nx;
    case Cond::Vc:
        return !v;
    case Cond::Vs:
        return v;
    case Cond::Nc:
        return !n;
    case Cond::Ns:
        return n;
    default:
        return false;
    }
}

// Operand field near the end of device RAM: bytes beyond it read as 0.
template <unsigned N> [[gnu::always_inline]] inline uint32_t fetchField(const MemoryForCpu& mem, uint32_t pc) {
    if constexpr (N == 1) {
        return static_cast<uint32_t>(mem.readMemory8(pc));
    } else if constexpr (N == 2) {
        return static_cast<uint32_t>(mem.readMemory16(pc));
    } else {
        return static_cast<uint32_t>(mem.readMemory24(pc));
    }
}

template <uint8_t Page>
[[gnu::always_inline]] inline void dispatch(Cpu& cpu, Ctx& x, uint32_t opcode);

// Inlined into the dispatch switch, as is the flag arithmetic and the device-RAM paths of the
// memory view; only the overlays' out-of-line paths stay calls.
template <uint8_t Page, unsigned B> [[gnu::always_inline]] inline void exec(Cpu& cpu, Ctx& x) {
    constexpr int row = isa::findEncoding(Page, static_cast<uint8_t>(B));
    if constexpr (row < 0) {
        x.cycles = -1;
        cpu.undefined_instruction();
    } else {
        constexpr isa::Encoding E = isa::encodings[row];
        constexpr unsigned fieldBytes = isa::fieldBytes(E);
        Register& r = cpu.registers;
        MemoryForCpu& mem = *cpu.memory;

        if constexpr (E.op == Op::Page) {
            // The second byte is fetched without a charge.
            const uint32_t pc = x.pc;
            x.pc = pc + 1;
            dispatch<B>(cpu, x, static_cast<uint32_t>(mem.readMemory8(pc)));
            return;
        } else {
            const uint32_t pc = x.pc;
            const uint32_t next = pc + fieldBytes;
            // A not-taken branch skips its displacement without reading it.
            if constexpr (E.op == Op::Branch) {
                if (taken<E.cond>(r.psw)) {
                    x.pc = next + static_cast<uint32_t>(static_cast<int8_t>(mem.readMemory8(pc)));
                    x.cycles -= E.cyclesAlt;
                } else {
                    x.pc = next;
                    x.cycles -= E.cycles;
                }
                return;
            }
            uint32_t raw = 0;
            if constexpr (fieldBytes != 0) {
                if (pc < Memory::size - 4) [[likely]] {
                    const unsigned char* p = Memory::main_memory + pc;
                    raw = p[0];
                    if constexpr (fieldBytes > 1) {
                        raw |= static_cast<uint32_t>(p[1]) << 8;
                    }
                    if constexpr (fieldBytes > 2) {
                        raw |= static_cast<uint32_t>(p[2]) << 16;
                    }
                } else {
                    raw = fetchField<fieldBytes>(mem, pc);
                }
            }
            x.pc = next;
            int charge = E.cycles;

            if constexpr (E.op == Op::Load8s || E.op == Op::Load8u || E.op == Op::Load16s ||
                          E.op == Op::Load24) {
                const uint32_t a = ea<E.src, B>(r, raw);
                uint32_t& d = reg<E.dst, B>(r);
                if constexpr (E.op == Op::Load8s) {
                    d = isa::sx8(MnCore::load<1>(cpu, a));
                    charge += W(a, 1);
                } else if constexpr (E.op == Op::Load8u) {
                    d = MnCore::load<1>(cpu, a);
                    charge += W(a, 1);
                } else if constexpr (E.op == Op::Load16s) {
                    d = isa::sx16(MnCore::load<2>(cpu, a));
                    charge += W(a, 2);
                } else {
                    d = MnCore::load<3>(cpu, a);
                    charge += W(a, 3);
                }
            } else if constexpr (E.op == Op::Store8 || E.op == Op::Store16 || E.op == Op::Store24) {
                const uint32_t a = ea<E.dst, B>(r, raw);
                const uint32_t s = reg<E.src, B>(r);
                if constexpr (E.op == Op::Store8) {
                    MnCore::store<1>(cpu, a, s);
                    charge += W(a, 1);
                } else if constexpr (E.op == Op::Store16) {
                    MnCore::store<2>(cpu, a, s);
                    charge += W(a, 2);
                } else {
                    MnCore::store<3>(cpu, a, s);
                    charge += W(a, 3);
                }
            } else if constexpr (E.op == Op::MovImm || E.op == Op::MovReg) {
                reg<E.dst, B>(r) = value<E.src, B>(r, raw);
            } else if constexpr (E.op == Op::MovToMdr) {
                r.mdr = static_cast<uint16_t>(reg<E.src, B>(r));
            } else if constexpr (E.op == Op::MovFromMdr) {
                reg<E.dst, B>(r) = r.mdr;
            } else if constexpr (E.op == Op::MovToPsw) {
                r.psw = static_cast<uint16_t>(reg<E.src, B>(r));
            } else if constexpr (E.op == Op::MovFromPsw) {
                reg<E.dst, B>(r) = r.psw;
            } else if constexpr (E.op == Op::Ext) {
                r.mdr = static_cast<uint16_t>(cpu.ext(reg<E.src, B>(r)));
            } else if constexpr (E.op == Op::Extx) {
                uint32_t& d = reg<E.src, B>(r);
                d = isa::sx16(d & 0xFFFF);
            } else if constexpr (E.op == Op::Extxu) {
                reg<E.src, B>(r) &= 0xFFFF;
            } else if constexpr (E.op == Op::Extxb) {
                uint32_t& d = reg<E.src, B>(r);
                d = isa::sx8(d & 0xFF);
            } else if constexpr (E.op == Op::Extxbu) {
                reg<E.src, B>(r) &= 0xFF;
            } else if constexpr (E.op == Op::Add) {
                uint32_t& d = reg<E.dst, B>(r);
                d = cpu.add(d, value<E.src, B>(r, raw));
            } else if constexpr (E.op == Op::Addc) {
                uint32_t& d = reg<E.dst, B>(r);
                d = cpu.addc(d, value<E.src, B>(r, raw));
            } else if constexpr (E.op == Op::AddNf) {
                uint32_t& d = reg<E.dst, B>(r);
                d = cpu.addnf(d, value<E.src, B>(r, raw));
            } else if constexpr (E.op == Op::Sub) {
                uint32_t& d = reg<E.dst, B>(r);
                d = cpu.sub(d, value<E.src, B>(r, raw));
            } else if constexpr (E.op == Op::Subc) {
                uint32_t& d = reg<E.dst, B>(r);
                d = cpu.subc(d, value<E.src, B>(r, raw));
            } else if constexpr (E.op == Op::SubSelf) {
                reg<E.dst, B>(r) = 0;
                r.psw = static_cast<uint16_t>((r.psw & 0xFF00) | Register::ZF | Register::ZX);
            } else if constexpr (E.op == Op::Cmp) {
                cpu.sub(reg<E.dst, B>(r), value<E.src, B>(r, raw));
            } else if constexpr (E.op == Op::And) {
                uint32_t& d = reg<E.dst, B>(r);
                d = cpu._and(d, value<E.src, B>(r, raw) | 0xFF0000);
            } else if constexpr (E.op == Op::Or) {
                uint32_t& d = reg<E.dst, B>(r);
                d = cpu._or(d, value<E.src, B>(r, raw) & 0xFFFF);
            } else if constexpr (E.op == Op::Xor) {
                uint32_t& d = reg<E.dst, B>(r);
                d = cpu._xor(d, value<E.src, B>(r, raw) & 0xFFFF);
            } else if constexpr (E.op == Op::Btst) {
                cpu._and(reg<E.dst, B>(r), value<E.src, B>(r, raw));
            } else if constexpr (E.op == Op::Not) {
                uint32_t& d = reg<E.src, B>(r);
                d = cpu._not(d);
            } else if constexpr (E.op == Op::AndPsw) {
                r.psw = static_cast<uint16_t>(r.psw & raw);
            } else if constexpr (E.op == Op::OrPsw) {
                r.psw = static_cast<uint16_t>(r.psw | raw);
            } else if constexpr (E.op == Op::Rol || E.op == Op::Ror || E.op == Op::Asr ||
                                 E.op == Op::Lsr) {
                uint32_t& d = reg<E.src, B>(r);
                if constexpr (E.op == Op::Rol) {
                    d = cpu.rol(d);
                } else if constexpr (E.op == Op::Ror) {
                    d = cpu.ror(d);
                } else if constexpr (E.op == Op::Asr) {
                    d = cpu.asr(d);
                } else {
                    d = cpu.lsr(d);
                }
            } else if constexpr (E.op == Op::Mul) {
                uint32_t& d = reg<E.dst, B>(r);
                d = cpu.mul(d, reg<E.src, B>(r));
            } else if constexpr (E.op == Op::Mulu) {
                uint32_t& d = reg<E.dst, B>(r);
                d = cpu.mulu(d, reg<E.src, B>(r));
            } else if constexpr (E.op == Op::Divu) {
                uint32_t& d = reg<E.dst, B>(r);
                d = cpu.divu(d, reg<E.src, B>(r));
            } else if constexpr (E.op == Op::Bset || E.op == Op::Bclr) {
                const uint32_t a = ea<E.dst, B>(r, raw);
                if constexpr (E.op == Op::Bset) {
                    cpu.bset(reg<E.src, B>(r), a);
                } else {
                    cpu.bclr(reg<E.src, B>(r), a);
                }
                charge += 2 * W(a, 1);
            } else if constexpr (E.op == Op::Jmp) {
                x.pc = next + (fieldBytes == 2 ? static_cast<uint32_t>(static_cast<int16_t>(raw))
                                               : (raw ^ 0x800000u) - 0x800000u);
            } else if constexpr (E.op == Op::JmpReg) {
                x.pc = ea<E.src, B>(r, raw);
            } else if constexpr (E.op == Op::Jsr) {
                r.a3 = (r.a3 - 4) & 0xFFFFFF;
                MnCore::store<3>(cpu, r.a3, next);
                if constexpr (E.chargeWaits) {
                    charge += W(r.a3, 3);
                }
                x.pc = next + (fieldBytes == 2 ? static_cast<uint32_t>(static_cast<int16_t>(raw))
                                               : (raw ^ 0x800000u) - 0x800000u);
            } else if constexpr (E.op == Op::JsrReg) {
                uint32_t& target = areg<(B >> 2) & 3>(r);
                int result = 0;
                if (cpu.interruption) {
                    // The service sees and may change pc and the budget.
                    r.pc = x.pc;
                    cpu.cycles = x.cycles;
                    unsigned long t = target;
                    result = cpu.interruption->execSystemCall(&r, &t);
                    if (t != target) {
                        target = static_cast<uint32_t>(t) & 0xFFFFFF;
                    }
                    x.pc = r.pc;
                    x.cycles = cpu.cycles;
                }
                if (result == 1 || result == 2) {
                    x.stop = true;
                }
                if (result == 1) {
                    // The ROM service returned: restore the register the caller pushed.
                    target = MnCore::load<3>(cpu, r.a3);
                    r.a3 = (r.a3 + 4) & 0xFFFFFF;
                    charge = E.cyclesAlt;
                } else if (result == 2) {
                    charge = 0; // a system call was served; pc is wherever it left it
                } else {
                    r.a3 = (r.a3 - 4) & 0xFFFFFF;
                    MnCore::store<3>(cpu, r.a3, x.pc);
                    charge += W(r.a3, 3);
                    x.pc = target;
                }
            } else if constexpr (E.op == Op::Rts) {
                const uint32_t sp = r.a3;
                x.pc = MnCore::load<3>(cpu, sp);
                r.a3 = (sp + 4) & 0xFFFFFF;
                charge += W(sp, 3);
            } else if constexpr (E.op == Op::Rti) {
                const uint32_t sp = r.a3;
                // psw comes straight from device RAM, without the CPU view.
                r.psw = static_cast<uint16_t>(mem.readMemory16(sp));
                x.pc = MnCore::load<3>(cpu, sp + 2);
                r.a3 = (sp + 6) & 0xFFFFFF;
                charge += W(sp, 2) + W(sp + 2, 3);
            } else {
                static_assert(E.op == Op::Nop || E.op == Op::Branch);
            }
            x.cycles -= charge;
        }
    }
}

// One switch per table, every case an inlined handler.
#define VELMO_CASE(n)                                                                              \
    case (n):                                                                                      \
        exec<Page, (n)>(cpu, x);                                                                   \
        return;
#define VELMO_CASE4(n) VELMO_CASE(n) VELMO_CASE((n) + 1) VELMO_CASE((n) + 2) VELMO_CASE((n) + 3)
#define VELMO_CASE16(n)                                                                            \
    VELMO_CASE4(n) VELMO_CASE4((n) + 4) VELMO_CASE4((n) + 8) VELMO_CASE4((n) + 12)
#define VELMO_CASE64(n)                                                                            \
    VELMO_CASE16(n) VELMO_CASE16((n) + 16) VELMO_CASE16((n) + 32) VELMO_CASE16((n) + 48)

template <uint8_t Page>
[[gnu::always_inline]] inline void dispatch(Cpu& cpu, Ctx& x, uint32_t opcode) {
    switch (static_cast<uint8_t>(opcode)) {
        VELMO_CASE64(0)
        VELMO_CASE64(64)
        VELMO_CASE64(128)
        VELMO_CASE64(192)
    default:
        __builtin_unreachable();
    }
}

#undef VELMO_CASE64
#undef VELMO_CASE16
#undef VELMO_CASE4
#undef VELMO_CASE


// The run loop: threaded dispatch, each handler inlined at its label and followed by its own
// copy of the loop test and the fetch, so the host predicts each jump by where it comes from.
// pc, the budget and the count stay in host registers; they go back to the Cpu at the end and
// when anything throws. A template only so that the page entries' unused handlers are not
// instantiated.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic" // labels as values

#define VELMO_ROW(M, a, p, h)                                                                      \
    M(a, p, h, 0)                                                                                  \
    M(a, p, h, 1)                                                                                  \
    M(a, p, h, 2)                                                                                  \
    M(a, p, h, 3)                                                                                  \
    M(a, p, h, 4)                                                                                  \
    M(a, p, h, 5)                                                                                  \
    M(a, p, h, 6)                                                                                  \
    M(a, p, h, 7)                                                                                  \
    M(a, p, h, 8)                                                                                  \
    M(a, p, h, 9)                                                                                  \
    M(a, p, h, A)                                                                                  \
    M(a, p, h, B)                                                                                  \
    M(a, p, h, C)                                                                                  \
    M(a, p, h, D)                                                                                  \
    M(a, p, h, E)                                                                                  \
    M(a, p, h, F)
#define VELMO_TABLE(M, a, p)                                                                       \
    VELMO_ROW(M, a, p, 0)                                                                          \
    VELMO_ROW(M, a, p, 1)                                                                          \
    VELMO_ROW(M, a, p, 2)                                                                          \
    VELMO_ROW(M, a, p, 3)                                                                          \
    VELMO_ROW(M, a, p, 4)                                                                          \
    VELMO_ROW(M, a, p, 5)                                                                          \
    VELMO_ROW(M, a, p, 6)                                                                          \
    VELMO_ROW(M, a, p, 7)                                                                          \
    VELMO_ROW(M, a, p, 8)                                                                          \
    VELMO_ROW(M, a, p, 9)                                                                          \
    VELMO_ROW(M, a, p, A)                                                                          \
    VELMO_ROW(M, a, p, B)                                                                          \
    VELMO_ROW(M, a, p, C)                                                                          \
    VELMO_ROW(M, a, p, D)                                                                          \
    VELMO_ROW(M, a, p, E)                                                                          \
    VELMO_ROW(M, a, p, F)

#define VELMO_ADDRESS(a, p, h, l) &&a##h##l,

// Loop test, count and fetch (W(pc, 1); device RAM only), then the jump to the handler.
#define VELMO_NEXT                                                                                 \
    {                                                                                              \
        if (x.cycles <= 0 || x.stop) {                                                             \
            goto done;                                                                             \
        }                                                                                          \
        ++count;                                                                                   \
        const uint32_t at = x.pc;                                                                  \
        x.pc = at + 1;                                                                             \
        if (at < MemoryForCpu::slowMemory) [[likely]] {                                            \
            x.cycles -= 1;                                                                         \
            goto* top[Memory::main_memory[at]];                                                    \
        }                                                                                          \
        goto slowFetch;                                                                            \
    }

#define VELMO_FIRST(a, p, h, l)                                                                    \
    a##h##l : if constexpr (isa::isPage(0x##h##l)) {                                               \
        /* The second byte is fetched without a charge. */                                         \
        const uint32_t at = x.pc;                                                                  \
        x.pc = at + 1;                                                                             \
        goto* pages[(0x##h##l) - 0xF0][cpu.memory->readMemory8(at) & 0xFF];                        \
    }                                                                                              \
    else {                                                                                         \
        exec<0, 0x##h##l>(cpu, x);                                                                 \
        VELMO_NEXT                                                                                 \
    }

#define VELMO_SECOND(a, p, h, l)                                                                   \
    a##h##l : exec<p, 0x##h##l>(cpu, x);                                                           \
    VELMO_NEXT

template <int = 0> void runLoop(Cpu& cpu, uint64_t& total) {
    static void* const top[256] = {VELMO_TABLE(VELMO_ADDRESS, t, 0)};
    static void* const pages[8][256] = {
        {VELMO_TABLE(VELMO_ADDRESS, p0_, 0xF0)}, {VELMO_TABLE(VELMO_ADDRESS, p1_, 0xF1)},
        {VELMO_TABLE(VELMO_ADDRESS, p2_, 0xF2)}, {VELMO_TABLE(VELMO_ADDRESS, p3_, 0xF3)},
        {VELMO_TABLE(VELMO_ADDRESS, p4_, 0xF4)}, {VELMO_TABLE(VELMO_ADDRESS, p5_, 0xF5)},
        {VELMO_TABLE(VELMO_ADDRESS, p0_, 0xF0)}, // 0xF6 is no page
        {VELMO_TABLE(VELMO_ADDRESS, p7_, 0xF7)},
    };
    Ctx x{cpu.registers.pc, cpu.cycles, false};
    uint64_t count = 0;
    try {
        VELMO_NEXT
    slowFetch : {
        const uint32_t at = x.pc - 1;
        x.cycles -= MemoryForCpu::waitCycles(at, 1);
        goto* top[cpu.memory->readMemory8(at) & 0xFF];
    }
        VELMO_TABLE(VELMO_FIRST, t, 0)
        VELMO_TABLE(VELMO_SECOND, p0_, 0xF0)
        VELMO_TABLE(VELMO_SECOND, p1_, 0xF1)
        VELMO_TABLE(VELMO_SECOND, p2_, 0xF2)
        VELMO_TABLE(VELMO_SECOND, p3_, 0xF3)
        VELMO_TABLE(VELMO_SECOND, p4_, 0xF4)
        VELMO_TABLE(VELMO_SECOND, p5_, 0xF5)
        VELMO_TABLE(VELMO_SECOND, p7_, 0xF7)
    done:;
    } catch (...) {
        cpu.registers.pc = x.pc;
        cpu.cycles = x.cycles;
        total += count;
        throw;
    }
    cpu.registers.pc = x.pc;
    cpu.cycles = x.cycles;
    total += count;
    if (x.stop) {
        MnCore::served(cpu);
    }
}

#undef VELMO_SECOND
#undef VELMO_FIRST
#undef VELMO_NEXT
#undef VELMO_ADDRESS
#undef VELMO_TABLE
#undef VELMO_ROW
#pragma GCC diagnostic pop

// The same handlers one call each, for the single-step path: a small function per opcode
// costs less to enter than the run loop's switch.
template <unsigned B> void execSynced(Cpu& cpu) {
    Ctx x{cpu.registers.pc, cpu.cycles, false};
    try {
        exec<0, B>(cpu, x);
    } catch (...) {
        cpu.registers.pc = x.pc;
        cpu.cycles = x.cycles;
        throw;
    }
    cpu.registers.pc = x.pc;
    cpu.cycles = x.cycles;
    if (x.stop) {
        MnCore::served(cpu);
    }
}

template <std::size_t... I>
constexpr std::array<void (*)(Cpu&), 256> makeTable(std::index_sequence<I...>) {
    return {&execSynced<static_cast<unsigned>(I)>...};
}

constexpr std::array<void (*)(Cpu&), 256> singleStep = makeTable(std::make_index_sequence<256>{});


} // namespace

unsigned char* Cpu::tm_count = nullptr;
unsigned char* Cpu::tm_base = nullptr;
unsigned char* Cpu::tm_mode = nullptr;
unsigned char* Cpu::ps_count = nullptr;
unsigned char* Cpu::ps_base = nullptr;
unsigned char* Cpu::ps_mode = nullptr;
bool Cpu::odd = false;

// One instruction with the loop state taken from and given back to the Cpu, also when it
// faults.
inline void Cpu::stepSynced() {
    const uint32_t pc = registers.pc;
    registers.pc = pc + 1;
    uint32_t opcode;
    if (pc < MemoryForCpu::slowMemory) [[likely]] {
        cycles -= 1;
        opcode = Memory::main_memory[pc];
    } else {
        cycles -= MemoryForCpu::waitCycles(pc, 1);
        opcode = static_cast<uint32_t>(memory->readMemory8(pc));
    }
    singleStep[opcode](*this);
}

void Cpu::executeOne() {
    ++instructionCount;
    if (observer) {
        observer->beforeInstruction(*this);
    }
    const int32_t before = cycles;
    stepSynced();
    if (enableCpuTimer) {
        mn10200_cpu_timer(before - cycles);
    }
}

int Cpu::emulate_core() {
    executeOne();
    return cycles;
}

int Cpu::run() {
    try {
        serviceServed = false;
        if (observer || enableCpuTimer) {
            while (cycles > 0 && !serviceServed) {
                executeOne();
            }
            return cycles;
        }
        // No hooks: the threaded loop.
        runLoop(*this, instructionCount);
        return cycles;
    } catch (const OddAccessException& e) {
        if (e.getRegisters() != nullptr) {
            throw;
        }
        throw OddAccessException(&registers, e.getEffectiveAddress());
    }
}

int Cpu::emulate() {
    try {
        return emulate_core();
    } catch (const OddAccessException& e) {
        if (e.getRegisters() != nullptr) {
            throw;
        }
        throw OddAccessException(&registers, e.getEffectiveAddress());
    }
}

void Cpu::undefined_instruction() {
    cycles = -1;
    throw UndefinedInstructionException(&registers);
}

void Cpu::mn10200_cpu_timer(int elapsed) {
    if (tm_count == nullptr) {
        tm_count = Memory::getMemoryPointer(0xFE00);
        tm_base = Memory::getMemoryPointer(0xFE10);
        tm_mode = Memory::getMemoryPointer(0xFE20);
        ps_count = Memory::getMemoryPointer(0xFE0A);
        ps_base = Memory::getMemoryPointer(0xFE1A);
        ps_mode = Memory::getMemoryPointer(0xFE2A);
    }
    if (elapsed <= 0) {
        return; // a service may have raised the budget; time does not run backwards
    }
    const auto e = static_cast<unsigned>(elapsed);
    // A base of 0 would divide by zero: such a unit stands still.
    for (int p = 0; p < 2; ++p) {
        const unsigned base = ps_base[p];
        if ((ps_mode[4 * p] & 0x80) == 0 || base == 0) {
            continue;
        }
        const unsigned rest = e % base;
        const unsigned count = ps_count[p];
        ps_count[p] =
            static_cast<unsigned char>(count > rest ? count - rest : base - (rest - count));
    }
    unsigned underflows = 0;
    if ((tm_mode[0] & 0x83) == 0x80) {
        unsigned ticks = e / 2;
        if (e & 1) {
            if (odd) {
                ++ticks;
                odd = false;
            } else {
                odd = true;
            }
        }
        const unsigned base = tm_base[0];
        if (base != 0) {
            underflows = ticks / base;
            const unsigned rest = ticks % base;
            unsigned count = tm_count[0];
            if (count >= rest) {
                count -= rest;
            } else {
                ++underflows;
                count = base - (rest - count);
            }
            tm_count[0] = static_cast<unsigned char>(count);
        }
    }
    if ((tm_mode[4] & 0x83) == 0x81 && underflows > 0 && tm_base[1] != 0) {
        const unsigned base = tm_base[1];
        const unsigned rest = underflows % base;
        const unsigned count = tm_count[1];
        tm_count[1] =
            static_cast<unsigned char>(count >= rest ? count - rest : base - (rest - count));
    }
}
