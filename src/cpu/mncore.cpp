// The interpreter: one handler per opcode byte of every table, generated at compile time from
// the instruction-set description, so each handler's length and fixed charge are constants
// taken from the same rows the assembler and the disassembler use.
#include "cpu/cpu.h"

#include "base/throwable.h"
#include "cpu/lazyflags.h"
#include "isa/isa.h"
#include "memory/memory.h"

#include <array>
#include <cstdint>
#include <utility>

// The handlers' door to the CPU's private state, and what the handlers keep in host registers
// rather than in the Cpu.
struct MnCore {
    // pc, the budget and psw (a LazyFlags) live outside the Cpu while instructions run; they
    // go back to it before anything outside the handlers can look at them (services, fault
    // reports, the end of a run). Kept in small separate parts so that the compiler can hold
    // each in host registers.
    struct Ctx {
        uint32_t pc;
        int32_t cycles;
        // A served jsr (An) ends the run: the budget is parked here and cycles set to 0, so
        // the loop tests one value between instructions.
        int32_t keptCycles = 0;
        bool stop = false;
    };
    // The Cpu's direct window into device RAM, and the odd-access check, copied in once.
    struct Window {
        unsigned char* ram; // the machine's device RAM
        uint32_t low;
        uint32_t span;
        uint32_t oddMask; // 1 when odd multi-byte accesses fault
    };

    static Ctx begin(const Cpu& cpu) { return Ctx{cpu.registers.pc, cpu.cycles}; }
    static LazyFlags flags(const Cpu& cpu) { return LazyFlags(cpu.registers.psw); }
    static Window window(const Cpu& cpu) {
        return Window{cpu.memory->getRam(), cpu.directLow, cpu.directSpan,
                      cpu.memory->getWarnOddAccess() ? 1u : 0u};
    }
    // Hands pc, the budget and psw back to the Cpu.
    static void end(Cpu& cpu, const Ctx& x, const LazyFlags& f) {
        cpu.registers.pc = x.pc;
        cpu.cycles = x.stop ? x.keptCycles : x.cycles;
        cpu.registers.psw = f.psw();
        if (x.stop) {
            cpu.serviceServed = true;
        }
    }
    static void step(Cpu& cpu) { cpu.stepSynced(); }
    static bool served(const Cpu& cpu) { return cpu.serviceServed; }

    // Data accesses of N bytes, with their wait charge added to charge: device RAM directly,
    // everything else (overlays, odd addresses that fault, addresses outside every area)
    // through the memory view.
    template <int N> [[gnu::always_inline]] static bool direct(const Window& w, uint32_t a) {
        uint32_t t = a - w.low;
        if constexpr (N > 1) {
            t |= (a & w.oddMask) << 31;
        }
        return t < w.span;
    }
    template <int N>
    [[gnu::always_inline]] static uint32_t load(Cpu& cpu, const Window& w, uint32_t a,
                                                int& charge) {
        if (direct<N>(w, a)) [[likely]] {
            charge += MemoryForCpu::waitCycles(a, N);
            const unsigned char* p = w.ram + a;
            uint32_t v = p[0];
            if constexpr (N > 1) {
                v |= static_cast<uint32_t>(p[1]) << 8;
            }
            if constexpr (N > 2) {
                v |= static_cast<uint32_t>(p[2]) << 16;
            }
            return v;
        }
        uint32_t v;
        if constexpr (N == 1) {
            v = static_cast<uint32_t>(cpu.memory->read8_0e(a));
        } else if constexpr (N == 2) {
            v = static_cast<uint32_t>(cpu.memory->read16_0e(a));
        } else {
            v = static_cast<uint32_t>(cpu.memory->read24(a));
        }
        charge += MemoryForCpu::waitCycles(a, N);
        return v;
    }
    template <int N>
    [[gnu::always_inline]] static void store(Cpu& cpu, const Window& w, uint32_t a, uint32_t v,
                                             int& charge) {
        if (direct<N>(w, a)) [[likely]] {
            charge += MemoryForCpu::waitCycles(a, N);
            unsigned char* p = w.ram + a;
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
        charge += MemoryForCpu::waitCycles(a, N);
    }
};

namespace {

using isa::Arg;
using isa::Cond;
using isa::Op;

using Ctx = MnCore::Ctx;
using Window = MnCore::Window;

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
        return dreg<isa::fieldM(B)>(r);
    } else if constexpr (A == Arg::Dn) {
        return dreg<isa::fieldN(B)>(r);
    } else if constexpr (A == Arg::Am) {
        return areg<isa::fieldM(B)>(r);
    } else {
        static_assert(A == Arg::An);
        return areg<isa::fieldN(B)>(r);
    }
}

constexpr bool isRegister(Arg a) {
    return a == Arg::Dm || a == Arg::Dn || a == Arg::Am || a == Arg::An;
}

// Value of a source operand: a register or the extended immediate.
template <Arg A, unsigned B>
[[gnu::always_inline]] inline uint32_t value(Register& r, uint32_t raw) {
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
    constexpr unsigned n = isa::fieldN(B), i = isa::fieldI(B);
    if constexpr (A == Arg::IndAn) {
        return areg<n>(r);
    } else if constexpr (A == Arg::IdxDiAn) {
        return areg<n>(r) + dreg<i>(r);
    } else if constexpr (A == Arg::Disp8An || A == Arg::Disp16An || A == Arg::Disp24An) {
        return areg<n>(r) + isa::sx32(raw, 8 * isa::fieldBytes(A));
    } else {
        static_assert(A == Arg::Abs16 || A == Arg::Abs24);
        return raw;
    }
}

constexpr bool readsHighFlags(Cond c) {
    switch (c) {
    case Cond::Ltx:
    case Cond::Gtx:
    case Cond::Gex:
    case Cond::Lex:
    case Cond::Csx:
    case Cond::Hix:
    case Cond::Ccx:
    case Cond::Lsx:
    case Cond::Eqx:
    case Cond::Nex:
    case Cond::Vcx:
    case Cond::Vsx:
    case Cond::Ncx:
    case Cond::Nsx:
        return true;
    default:
        return false;
    }
}

// The condition on psw bits.
template <Cond C> [[gnu::always_inline]] inline bool holds(uint32_t psw) {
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

// Works out only the flags the condition reads.
template <Cond C> [[gnu::always_inline]] inline bool taken(const LazyFlags& flags) {
    if constexpr (C == Cond::Always) {
        return true;
    } else if constexpr (C == Cond::Eq) {
        return flags.zf();
    } else if constexpr (C == Cond::Ne) {
        return !flags.zf();
    } else if constexpr (C == Cond::Cs) {
        return flags.cf() != 0;
    } else if constexpr (C == Cond::Cc) {
        return flags.cf() == 0;
    } else {
        const uint32_t psw = readsHighFlags(C) ? flags.high() : flags.low();
        return holds<C>(psw);
    }
}

// Operand field near the end of device RAM: bytes beyond it read as 0.
template <unsigned N>
[[gnu::always_inline]] inline uint32_t fetchField(const MemoryForCpu& mem, uint32_t pc) {
    if constexpr (N == 1) {
        return static_cast<uint32_t>(mem.readMemory8(pc));
    } else if constexpr (N == 2) {
        return static_cast<uint32_t>(mem.readMemory16(pc));
    } else {
        return static_cast<uint32_t>(mem.readMemory24(pc));
    }
}

template <uint8_t Page, bool Guarded>
[[gnu::always_inline]] inline void dispatch(Cpu& cpu, Ctx& x, LazyFlags& f, const Window& w,
                                            uint32_t opcode);

// One instruction; pc is past its opcode byte, whose fetch is charged. Guarded handlers may
// run anywhere and read operand fields near the end of device RAM as 0; the run loop's
// handlers run only where the whole instruction lies inside device RAM.
template <uint8_t Page, unsigned B, bool Guarded>
[[gnu::always_inline]] inline void exec(Cpu& cpu, Ctx& x, LazyFlags& f, const Window& w) {
    constexpr int row = isa::findEncoding(Page, static_cast<uint8_t>(B));
    if constexpr (row < 0) {
        x.cycles = -1;
        cpu.undefined_instruction();
    } else {
        constexpr isa::Encoding E = isa::encodings[row];
        constexpr unsigned fieldBytes = isa::fieldBytes(E);
        Register& r = cpu.registers;

        if constexpr (E.op == Op::Page) {
            // The second byte is fetched without a charge.
            const uint32_t pc = x.pc;
            x.pc = pc + 1;
            dispatch<B, Guarded>(cpu, x, f, w, static_cast<uint32_t>(cpu.memory->readMemory8(pc)));
            return;
        } else {
            const uint32_t pc = x.pc;
            const uint32_t next = pc + fieldBytes;
            // A not-taken branch skips its displacement without reading it.
            if constexpr (E.op == Op::Branch) {
                if (taken<E.cond>(f)) {
                    const uint32_t d =
                        Guarded ? static_cast<uint32_t>(cpu.memory->readMemory8(pc)) : w.ram[pc];
                    x.pc = next + isa::sx32(d, 8);
                    x.cycles -= E.cyclesAlt;
                } else {
                    x.pc = next;
                    x.cycles -= E.cycles;
                }
                return;
            }
            uint32_t raw = 0;
            if constexpr (fieldBytes != 0) {
                if (!Guarded || pc < Memory::size - 4) [[likely]] {
                    raw = isa::readField(w.ram + pc, fieldBytes);
                } else {
                    raw = fetchField<fieldBytes>(*cpu.memory, pc);
                }
            }
            x.pc = next;
            int charge = E.cycles;

            if constexpr (E.op == Op::Load8s || E.op == Op::Load8u || E.op == Op::Load16s ||
                          E.op == Op::Load24) {
                const uint32_t a = ea<E.src, B>(r, raw);
                uint32_t& d = reg<E.dst, B>(r);
                if constexpr (E.op == Op::Load8s) {
                    d = isa::sx8(MnCore::load<1>(cpu, w, a, charge));
                } else if constexpr (E.op == Op::Load8u) {
                    d = MnCore::load<1>(cpu, w, a, charge);
                } else if constexpr (E.op == Op::Load16s) {
                    d = isa::sx16(MnCore::load<2>(cpu, w, a, charge));
                } else {
                    d = MnCore::load<3>(cpu, w, a, charge);
                }
            } else if constexpr (E.op == Op::Store8 || E.op == Op::Store16 || E.op == Op::Store24) {
                const uint32_t a = ea<E.dst, B>(r, raw);
                const uint32_t s = reg<E.src, B>(r);
                MnCore::store<E.op == Op::Store8    ? 1
                              : E.op == Op::Store16 ? 2
                                                    : 3>(cpu, w, a, s, charge);
            } else if constexpr (E.op == Op::MovImm || E.op == Op::MovReg) {
                reg<E.dst, B>(r) = value<E.src, B>(r, raw);
            } else if constexpr (E.op == Op::MovToMdr) {
                r.mdr = static_cast<uint16_t>(reg<E.src, B>(r));
            } else if constexpr (E.op == Op::MovFromMdr) {
                reg<E.dst, B>(r) = r.mdr;
            } else if constexpr (E.op == Op::MovToPsw) {
                f.set(reg<E.src, B>(r));
            } else if constexpr (E.op == Op::MovFromPsw) {
                reg<E.dst, B>(r) = f.psw();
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
            } else if constexpr (E.op == Op::Add || E.op == Op::Addc || E.op == Op::Sub ||
                                 E.op == Op::Subc || E.op == Op::Cmp) {
                uint32_t& d = reg<E.dst, B>(r);
                const uint32_t s = value<E.src, B>(r, raw);
                uint32_t cin = 0;
                if constexpr (E.op == Op::Addc || E.op == Op::Subc) {
                    cin = f.cf();
                }
                const uint32_t v =
                    E.op == Op::Add || E.op == Op::Addc ? f.add(d, s, cin) : f.sub(d, s, cin);
                if constexpr (E.op != Op::Cmp) {
                    d = v;
                }
            } else if constexpr (E.op == Op::AddNf) {
                uint32_t& d = reg<E.dst, B>(r);
                d = cpu.addnf(d, value<E.src, B>(r, raw));
            } else if constexpr (E.op == Op::SubSelf) {
                reg<E.dst, B>(r) = 0;
                f.setLow(Register::ZF | Register::ZX);
            } else if constexpr (E.op == Op::And || E.op == Op::Or || E.op == Op::Xor ||
                                 E.op == Op::Btst || E.op == Op::Not) {
                // Only the low 16 bits take part; and keeps bits 16-23, or and xor leave them.
                constexpr Arg target = E.op == Op::Not ? E.src : E.dst;
                uint32_t& d = reg<target, B>(r);
                uint32_t v;
                if constexpr (E.op == Op::And) {
                    v = f.logic(d & (value<E.src, B>(r, raw) | 0xFF0000));
                } else if constexpr (E.op == Op::Or) {
                    v = f.logic(d | (value<E.src, B>(r, raw) & 0xFFFF));
                } else if constexpr (E.op == Op::Xor) {
                    v = f.logic(d ^ (value<E.src, B>(r, raw) & 0xFFFF));
                } else if constexpr (E.op == Op::Not) {
                    v = f.logic(d ^ 0xFFFF);
                } else {
                    v = f.logic(d & value<E.src, B>(r, raw));
                }
                if constexpr (E.op != Op::Btst) {
                    d = v;
                }
            } else if constexpr (E.op == Op::AndPsw) {
                f.set(f.psw() & raw);
            } else if constexpr (E.op == Op::OrPsw) {
                f.set(f.psw() | raw);
            } else if constexpr (E.op == Op::Rol || E.op == Op::Ror || E.op == Op::Asr ||
                                 E.op == Op::Lsr) {
                uint32_t& d = reg<E.src, B>(r);
                if constexpr (E.op == Op::Rol) {
                    d = f.rol(d);
                } else if constexpr (E.op == Op::Ror) {
                    d = f.ror(d);
                } else if constexpr (E.op == Op::Asr) {
                    d = f.asr(d);
                } else {
                    d = f.lsr(d);
                }
            } else if constexpr (E.op == Op::Mul || E.op == Op::Mulu) {
                uint32_t& d = reg<E.dst, B>(r);
                const uint32_t s = reg<E.src, B>(r);
                d = E.op == Op::Mul ? f.mul(d, s, r.mdr) : f.mulu(d, s, r.mdr);
            } else if constexpr (E.op == Op::Divu) {
                uint32_t& d = reg<E.dst, B>(r);
                r.psw = f.psw();
                d = LazyFlags::divu(r.psw, r.mdr, d, reg<E.src, B>(r));
                f.set(r.psw);
            } else if constexpr (E.op == Op::Bset || E.op == Op::Bclr) {
                // zf tells whether the tested bits were all clear; the byte is written back even
                // unchanged.
                const uint32_t a = ea<E.dst, B>(r, raw);
                const uint32_t mask = reg<E.src, B>(r);
                const uint32_t byte = MnCore::load<1>(cpu, w, a, charge);
                f.logic(byte & mask);
                MnCore::store<1>(cpu, w, a, E.op == Op::Bset ? byte | mask : byte & ~mask, charge);
            } else if constexpr (E.op == Op::Jmp) {
                x.pc = next + isa::sx32(raw, 8 * fieldBytes);
            } else if constexpr (E.op == Op::JmpReg) {
                x.pc = ea<E.src, B>(r, raw);
            } else if constexpr (E.op == Op::Jsr) {
                r.a3 = (r.a3 - 4) & 0xFFFFFF;
                int waits = 0;
                MnCore::store<3>(cpu, w, r.a3, next, waits);
                if constexpr (E.chargeWaits) {
                    charge += waits;
                }
                x.pc = next + isa::sx32(raw, 8 * fieldBytes);
            } else if constexpr (E.op == Op::JsrReg) {
                uint32_t& target = areg<isa::fieldN(B)>(r);
                int result = 0;
                if (cpu.interruption) {
                    // The service sees and may change pc, psw and the budget.
                    r.pc = x.pc;
                    r.psw = f.psw();
                    cpu.cycles = x.cycles;
                    unsigned long t = target;
                    result = cpu.interruption->execSystemCall(&r, &t);
                    if (t != target) {
                        target = static_cast<uint32_t>(t) & 0xFFFFFF;
                    }
                    x.pc = r.pc;
                    f.set(r.psw);
                    x.cycles = cpu.cycles;
                }
                if (result == 1) {
                    // The ROM service returned: restore the register the caller pushed.
                    target = MnCore::load<3>(cpu, w, r.a3, charge);
                    r.a3 = (r.a3 + 4) & 0xFFFFFF;
                    charge = E.cyclesAlt;
                } else if (result == 2) {
                    charge = 0; // a system call was served; pc is wherever it left it
                } else {
                    r.a3 = (r.a3 - 4) & 0xFFFFFF;
                    MnCore::store<3>(cpu, w, r.a3, x.pc, charge);
                    x.pc = target;
                }
                x.cycles -= charge;
                if (result == 1 || result == 2) {
                    x.keptCycles = x.cycles;
                    x.cycles = 0;
                    x.stop = true;
                }
                return;
            } else if constexpr (E.op == Op::Rts) {
                const uint32_t sp = r.a3;
                x.pc = MnCore::load<3>(cpu, w, sp, charge);
                r.a3 = (sp + 4) & 0xFFFFFF;
            } else if constexpr (E.op == Op::Rti) {
                const uint32_t sp = r.a3;
                // psw comes straight from device RAM, without the CPU view.
                f.set(static_cast<uint32_t>(cpu.memory->readMemory16(sp)));
                x.pc = MnCore::load<3>(cpu, w, sp + 2, charge);
                r.a3 = (sp + 6) & 0xFFFFFF;
                charge += W(sp, 2);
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
        exec<Page, (n), Guarded>(cpu, x, f, w);                                                    \
        return;
#define VELMO_CASE4(n) VELMO_CASE(n) VELMO_CASE((n) + 1) VELMO_CASE((n) + 2) VELMO_CASE((n) + 3)
#define VELMO_CASE16(n)                                                                            \
    VELMO_CASE4(n) VELMO_CASE4((n) + 4) VELMO_CASE4((n) + 8) VELMO_CASE4((n) + 12)
#define VELMO_CASE64(n)                                                                            \
    VELMO_CASE16(n) VELMO_CASE16((n) + 16) VELMO_CASE16((n) + 32) VELMO_CASE16((n) + 48)

template <uint8_t Page, bool Guarded>
[[gnu::always_inline]] inline void dispatch(Cpu& cpu, Ctx& x, LazyFlags& f, const Window& w,
                                            uint32_t opcode) {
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

// Whether an instruction may write a3: pushes, pops, served calls, a3 as destination. The
// run loop stops where a thread's start function has returned, pc and a3 both at the return
// watch; between such instructions a3 keeps a value that is not the watch's, so only after
// them is the watch looked at.
constexpr bool mayWriteA3(uint8_t page, uint8_t byte) {
    const int row = isa::findEncoding(page, byte);
    if (row < 0) {
        return false; // undefined: raises a fault
    }
    const isa::Encoding& e = isa::encodings[row];
    switch (e.op) {
    case Op::Jsr:
    case Op::JsrReg:
    case Op::Rts:
    case Op::Rti:
        return true;
    default:
        return (e.dst == isa::Arg::Am && isa::fieldM(byte) == 3) ||
               (e.dst == isa::Arg::An && isa::fieldN(byte) == 3);
    }
}

// Loop test, count and fetch of the next opcode byte, then the jump to its handler. Opcodes
// in fast device RAM are fetched inline; everything else goes through slowFetch.
#define VELMO_NEXT                                                                                 \
    {                                                                                              \
        if (x.cycles <= 0) {                                                                       \
            goto done;                                                                             \
        }                                                                                          \
        ++count;                                                                                   \
        const uint32_t at = x.pc;                                                                  \
        if (at < MemoryForCpu::slowMemory) [[likely]] {                                            \
            x.pc = at + 1;                                                                         \
            x.cycles -= 1;                                                                         \
            goto* top[w.ram[at]];                                                                  \
        }                                                                                          \
        goto slowFetch;                                                                            \
    }

// VELMO_NEXT after an instruction that may have put a3 at the watch's value.
#define VELMO_NEXT_WATCHED                                                                         \
    {                                                                                              \
        if (cpu.registers.a3 == returnA3) [[unlikely]] {                                           \
            goto watched;                                                                          \
        }                                                                                          \
        VELMO_NEXT                                                                                 \
    }

#define VELMO_NEXT_AFTER(page, byte)                                                               \
    if constexpr (mayWriteA3((page), (byte))) {                                                    \
        VELMO_NEXT_WATCHED                                                                         \
    } else {                                                                                       \
        VELMO_NEXT                                                                                 \
    }

#define VELMO_FIRST(a, p, h, l)                                                                    \
    a##h##l : if constexpr (isa::isPage(0x##h##l)) {                                               \
        /* The second byte is fetched without a charge. */                                         \
        constexpr int page = isa::pageIndex(0x##h##l);                                             \
        const uint32_t at = x.pc;                                                                  \
        x.pc = at + 1;                                                                             \
        goto* second[page][w.ram[at]];                                                             \
    }                                                                                              \
    else {                                                                                         \
        exec<0, 0x##h##l, false>(cpu, x, f, w);                                                    \
        VELMO_NEXT_AFTER(0, 0x##h##l)                                                              \
    }

#define VELMO_SECOND(a, p, h, l)                                                                   \
    a##h##l : exec<p, 0x##h##l, false>(cpu, x, f, w);                                              \
    VELMO_NEXT_AFTER(p, 0x##h##l)

template <int = 0> void runLoop(Cpu& cpu, uint64_t& total) {
    static void* const top[256] = {VELMO_TABLE(VELMO_ADDRESS, t, 0)};
    // One label set per extension page, in the order of isa::pages.
    static_assert(isa::pages.size() == 7, "the run loop has seven label sets for the pages");
    static void* const second[7][256] = {
        {VELMO_TABLE(VELMO_ADDRESS, p0_, 0)}, {VELMO_TABLE(VELMO_ADDRESS, p1_, 0)},
        {VELMO_TABLE(VELMO_ADDRESS, p2_, 0)}, {VELMO_TABLE(VELMO_ADDRESS, p3_, 0)},
        {VELMO_TABLE(VELMO_ADDRESS, p4_, 0)}, {VELMO_TABLE(VELMO_ADDRESS, p5_, 0)},
        {VELMO_TABLE(VELMO_ADDRESS, p6_, 0)},
    };
    // Opcodes below this leave room for the longest instruction (five bytes): the run loop's
    // handlers read their bytes without bounds checks.
    constexpr uint32_t inlineLimit = Memory::size - 8;
    Ctx x = MnCore::begin(cpu);
    LazyFlags f = MnCore::flags(cpu);
    Window w = MnCore::window(cpu);
    // Opaque to the compiler, so that it keeps it in a host register rather than forming the
    // address again before every use.
    asm("" : "+r"(w.ram));
    const uint32_t returnPc = cpu.getReturnPc();
    const uint32_t returnA3 = cpu.getReturnA3();
    uint64_t count = 0;
    bool inCpu = false; // the state is in the Cpu, not in x (a guarded step is running)
    try {
        VELMO_NEXT_WATCHED
    watched : {
        // a3 is at the watch: guarded steps, pc checked before each, until a3 leaves it.
        if (x.pc == returnPc || x.cycles <= 0) {
            goto done;
        }
        ++count;
        goto guardedStep;
    }
    slowFetch : {
        const uint32_t at = x.pc;
        if (at < inlineLimit) {
            x.pc = at + 1;
            x.cycles -= MemoryForCpu::waitCycles(at, 1);
            goto* top[w.ram[at]];
        }
        // Near or past the end of device RAM: one instruction through the guarded handlers.
    }
    guardedStep : {
        MnCore::end(cpu, x, f);
        inCpu = true;
        MnCore::step(cpu);
        inCpu = false;
        x = MnCore::begin(cpu);
        f = MnCore::flags(cpu);
        if (MnCore::served(cpu)) {
            goto done;
        }
        VELMO_NEXT_WATCHED
    }
        VELMO_TABLE(VELMO_FIRST, t, 0)
        VELMO_TABLE(VELMO_SECOND, p0_, isa::pages[0])
        VELMO_TABLE(VELMO_SECOND, p1_, isa::pages[1])
        VELMO_TABLE(VELMO_SECOND, p2_, isa::pages[2])
        VELMO_TABLE(VELMO_SECOND, p3_, isa::pages[3])
        VELMO_TABLE(VELMO_SECOND, p4_, isa::pages[4])
        VELMO_TABLE(VELMO_SECOND, p5_, isa::pages[5])
        VELMO_TABLE(VELMO_SECOND, p6_, isa::pages[6])
    done:;
    } catch (...) {
        if (!inCpu) {
            MnCore::end(cpu, x, f);
        }
        total += count;
        throw;
    }
    MnCore::end(cpu, x, f);
    total += count;
}

#undef VELMO_SECOND
#undef VELMO_FIRST
#undef VELMO_NEXT_AFTER
#undef VELMO_NEXT_WATCHED
#undef VELMO_NEXT
#undef VELMO_ADDRESS
#undef VELMO_TABLE
#undef VELMO_ROW
#pragma GCC diagnostic pop

// The same handlers one call each, for the single-step path: a small function per opcode
// costs less to enter than the run loop's switch.
template <unsigned B> void execSynced(Cpu& cpu) {
    Ctx x = MnCore::begin(cpu);
    LazyFlags f = MnCore::flags(cpu);
    const Window w = MnCore::window(cpu);
    try {
        exec<0, B, true>(cpu, x, f, w);
    } catch (...) {
        MnCore::end(cpu, x, f);
        throw;
    }
    MnCore::end(cpu, x, f);
}

template <std::size_t... I>
constexpr std::array<void (*)(Cpu&), 256> makeTable(std::index_sequence<I...>) {
    return {&execSynced<static_cast<unsigned>(I)>...};
}

constexpr std::array<void (*)(Cpu&), 256> singleStep = makeTable(std::make_index_sequence<256>{});

} // namespace

// One instruction with the loop state taken from and given back to the Cpu, also when it
// faults.
inline void Cpu::stepSynced() {
    const uint32_t pc = registers.pc;
    registers.pc = pc + 1;
    uint32_t opcode;
    if (pc < MemoryForCpu::slowMemory) [[likely]] {
        cycles -= 1;
        opcode = memory->getRam()[pc];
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
            while (cycles > 0 && !serviceServed && !atReturnWatch()) {
                executeOne();
            }
            return cycles;
        }
        // No hooks: the threaded loop.
        runLoop(*this, instructionCount);
        return cycles;
    } catch (TavikoException& e) {
        // The loop has handed its state back: the fault reports the registers as they are now.
        e.setRegisters(registers);
        throw;
    }
}

int Cpu::emulate() {
    try {
        return emulate_core();
    } catch (TavikoException& e) {
        e.setRegisters(registers);
        throw;
    }
}

void Cpu::undefined_instruction() {
    cycles = -1;
    throw UndefinedInstructionException(registers);
}

void Cpu::mn10200_cpu_timer(int elapsed) {
    if (timer != nullptr) {
        timer->advance(memory->getRam(), elapsed);
    }
}
