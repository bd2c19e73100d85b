/*
 * Compares deferred flag evaluation with immediate evaluation at two levels. The first test drives
 * LazyFlags directly: one object lives through a whole chain, while a plain psw is rebuilt after
 * every operation, and both must agree at each step. The second generates assembler programs and
 * spends the same budget on them through run() and through repeated emulate(), then compares the
 * two outcomes. Seeds are fixed, so a failing chain or program comes back on the next run.
 */
#include "cpufixture.h"

#include "cpu/lazyflags.h"

#include <iterator>
#include <random>
#include <sstream>
#include <string>

namespace {

constexpr uint16_t Z = Register::ZF, C = Register::CF;

// The operation applied to psw at once: flags worked out and written back straight away.
template <typename Operation> uint32_t atOnce(uint16_t& psw, Operation operation) {
    LazyFlags flags(psw);
    const uint32_t r = operation(flags);
    // Writing psw back here is what makes this the reference: the next operation starts from a
    // plain word with nothing pending.
    psw = flags.psw();
    return r;
}

// Flags kept deferred across long random chains, so that every kind of record follows every
// other, against the same operations applied at once, each starting from a written-back psw.
TEST(LazyFlagsRules, AgreeWithTheRulesAppliedAtOnce) {
    std::mt19937 random(20261215);
    auto any24 = [&] {
        // Edge values often: carries and overflows live at the ends of the ranges.
        static const uint32_t edges[] = {0,        1,        0x7FFF,   0x8000,
                                         0xFFFF,   0x10000,  0x7FFFFF, 0x800000,
                                         0xFFFFFF, 0xFF8000, 0x00FFFF, 0xFF0000};
        // About one draw in three comes from the table, the others are 24 random bits.
        return random() % 3 == 0 ? edges[random() % std::size(edges)] : random() & 0xFFFFFF;
    };
    for (int chain = 0; chain < 400; ++chain) {
        const auto start = static_cast<uint16_t>(random());
        LazyFlags lazy(start);
        uint16_t psw = start;
        uint16_t lazyMdr = 0, mdr = 0;
        for (int k = 0; k < 64; ++k) {
            const uint32_t a = any24(), b = any24();
            const int op = static_cast<int>(random() % 13);
            // The lazy side gets its carry as a number taken before the operation, while the
            // reference reads f.cf() from its own psw. The assertion below ensures that both start
            // from the same carry.
            const uint32_t cin = lazy.cf();
            ASSERT_EQ(cin, (psw & C) ? 1u : 0u);
            switch (op) {
            case 0:
                ASSERT_EQ(lazy.add(a, b, 0),
                          atOnce(psw, [&](LazyFlags& f) { return f.add(a, b, 0); }));
                break;
            case 1:
                ASSERT_EQ(lazy.add(a, b, cin),
                          atOnce(psw, [&](LazyFlags& f) { return f.add(a, b, f.cf()); }));
                break;
            case 2:
                ASSERT_EQ(lazy.sub(a, b, 0),
                          atOnce(psw, [&](LazyFlags& f) { return f.sub(a, b, 0); }));
                break;
            case 3:
                ASSERT_EQ(lazy.sub(a, b, cin),
                          atOnce(psw, [&](LazyFlags& f) { return f.sub(a, b, f.cf()); }));
                break;
            case 4:
                // The reference's result is fed to the lazy side, so these two logic cases compare
                // flags and not results.
                lazy.logic(atOnce(psw, [&](LazyFlags& f) { return f.logic(a & b); }));
                break;
            case 5:
                lazy.logic(atOnce(psw, [&](LazyFlags& f) { return f.logic(a ^ b); }));
                break;
            case 6:
                ASSERT_EQ(lazy.lsr(a), atOnce(psw, [&](LazyFlags& f) { return f.lsr(a); }));
                break;
            case 7:
                ASSERT_EQ(lazy.rol(a), atOnce(psw, [&](LazyFlags& f) { return f.rol(a); }));
                break;
            case 8:
                // Each side writes its own mdr, and the two are compared after the switch.
                ASSERT_EQ(lazy.mulu(a, b, lazyMdr),
                          atOnce(psw, [&](LazyFlags& f) { return f.mulu(a, b, mdr); }));
                break;
            case 9:
                ASSERT_EQ(lazy.mul(a, b, lazyMdr),
                          atOnce(psw, [&](LazyFlags& f) { return f.mul(a, b, mdr); }));
                break;
            case 10:
                // a can have 24 bits, but psw keeps the low 16; set(a) has to end up with the same
                // word.
                psw = static_cast<uint16_t>(a);
                lazy.set(a);
                break;
            case 11: {
                // Small divisors and 0 now and then: quotients that overflow, division by zero.
                // As the interpreter divides: on psw worked out and set again.
                const uint32_t divisor = b >> (random() % 17);
                uint16_t whole = lazy.psw();
                ASSERT_EQ(LazyFlags::divu(whole, lazyMdr, a, divisor),
                          LazyFlags::divu(psw, mdr, a, divisor));
                lazy.set(whole);
                break;
            }
            default:
                // Reads change nothing.
                (void)lazy.low();
                (void)lazy.high();
                break;
            }
            SCOPED_TRACE(testing::Message() << "chain " << chain << " step " << k << " op " << op);
            ASSERT_EQ(lazyMdr, mdr);
            ASSERT_EQ(lazy.psw(), psw);
            // low() and high() give their four flags in place, without a shift, so high() is
            // compared with psw & 0xF0.
            ASSERT_EQ(lazy.low(), psw & 0x0Fu);
            ASSERT_EQ(lazy.high(), psw & 0xF0u);
            ASSERT_EQ(lazy.zf(), (psw & Z) != 0);
            ASSERT_EQ(lazy.cf(), (psw & C) ? 1u : 0u);
        }
    }
}

// Random programs of flag-setting and flag-reading instructions: run() keeps flags deferred
// across instructions, emulate() hands psw back after every one. Both must leave the same
// registers, psw, memory and budget, and log the same psw along the way.
class RunAgainstStepping : public CpuFixture {
protected:
    // Code at org has 0x1000 bytes before it would meet scratch. The log needs at most 160 words
    // of 2 bytes, 320 in all, which fits the 0x400 bytes that are compared.
    static constexpr uint32_t logAt = 0xA000, scratch = 0x9000;

    std::string randomProgram(std::mt19937& random, int length) {
        static const char* const shapes[] = {
            "add D,D",     "add I8,D",   "add I16,D",  "add I24,D", "add I8,a2",   "add D,a2",
            "sub D,D",     "sub I16,D",  "sub I24,D",  "sub D,a2",  "cmp D,D",     "cmp I8,D",
            "cmp I16,D",   "cmp I24,D",  "cmp D,a2",   "addc D,D",  "subc D,D",    "and D,D",
            "and U16,D",   "and U8,D",   "or D,D",     "or U16,D",  "xor D,D",     "xor U16,D",
            "not D",       "btst U8,D",  "btst U16,D", "rol D",     "ror D",       "asr D",
            "lsr D",       "mul D,D",    "mulu D,D",   "divu D,D",  "mov psw,D",   "mov D,psw",
            "and U16,psw", "or U16,psw", "mov I24,D",  "ext D",     "extx D",      "extxb D",
            "extxbu D",    "extxu D",    "mov D,mdr",  "mov mdr,D", "addnf I8,a2", "bset D,(a0)",
            "bclr D,(a0)", "BRANCH",     "LOG",        "LOG",
        };
        static const char* const branches[] = {
            "blt",  "bgt",  "bge",  "ble",  "bcs",  "bhi",  "bcc",  "bls",  "beq",  "bne",
            "bra",  "bltx", "bgtx", "bgex", "blex", "bcsx", "bhix", "bccx", "blsx", "beqx",
            "bnex", "bvcx", "bvsx", "bncx", "bnsx", "bvc",  "bvs",  "bnc",  "bns",
        };
        auto pick = [&](auto& list) { return std::string(list[random() % std::size(list)]); };
        std::ostringstream text;
        // For mask 0xFF the edge draws are 0xFE, 0xFF, 0x100 (masked to 0) and 0x7E, 0x7F, 0x80. A
        // signed 0x80 is then printed as 0x80 - 0xFF - 1 = -128.
        auto number = [&](uint32_t mask, bool isSigned) {
            // Often near the edges of the field, where carries and signs change.
            uint32_t v =
                random() % 4 == 0 ? (random() % 2 ? mask : mask >> 1) + random() % 3 - 1 : random();
            v &= mask;
            if (isSigned && (v & ((mask >> 1) + 1)) != 0) {
                return static_cast<int64_t>(v) - static_cast<int64_t>(mask) - 1;
            }
            return static_cast<int64_t>(v);
        };
        text << "mov " << scratch << ",a0\n mov " << logAt << ",a1\n";
        for (const char* r : {"d0", "d1", "d2", "d3", "a2"}) {
            text << " mov " << (random() & 0xFFFFFF) << "," << r << "\n";
        }
        for (int k = 0; k < length; ++k) {
            std::string shape = pick(shapes);
            if (shape == "BRANCH") {
                // The branch skips one add, so a wrongly decided condition shows up in a data
                // register. k keeps the labels unique, and jumping only forward guarantees that
                // the program reaches its end.
                text << " " << pick(branches) << " s" << k << "\n add 1,d" << random() % 4 << "\ns"
                     << k << ":\n";
                continue;
            }
            if (shape == "LOG") {
                // psw is copied first because the add that moves a1 sets flags itself. What
                // follows a LOG therefore sees the flags of that add.
                text << " mov psw,d3\n mov d3,(a1)\n add 2,a1\n";
                continue;
            }
            text << " ";
            for (std::size_t i = 0; i < shape.size(); ++i) {
                if (shape.compare(i, 3, "I24") == 0) {
                    // The loop's own ++i steps over the last character of the placeholder.
                    text << number(0xFFFFFF, false);
                    i += 2;
                } else if (shape.compare(i, 3, "I16") == 0 || shape.compare(i, 3, "U16") == 0) {
                    text << number(0xFFFF, shape[i] == 'I');
                    i += 2;
                } else if (shape.compare(i, 2, "I8") == 0 || shape.compare(i, 2, "U8") == 0) {
                    text << number(0xFF, shape[i] == 'I');
                    i += 1;
                } else if (shape[i] == 'D') {
                    text << "d" << random() % 4;
                } else {
                    text << shape[i];
                }
            }
            text << "\n";
        }
        // Spins here until the budget is gone, so both ways of running stop for the same reason.
        text << "end: bra end\n";
        return text.str();
    }
};

TEST_F(RunAgainstStepping, RandomFlagPrograms) {
    std::mt19937 random(4711);
    // Fast RAM, and slow RAM where the fetch takes the other path.
    const uint32_t origins[] = {org, 0x100100};
    for (int program = 0; program < 48; ++program) {
        const std::string source = randomProgram(random, 160);
        const uint32_t at = origins[program % 2];
        // Differing budgets stop a program at different instructions, and run() has to overrun by
        // exactly as many cycles as stepping does.
        for (const int budget : {613, 1999, 40000}) {
            SCOPED_TRACE(testing::Message()
                         << "program " << program << " at " << at << ", budget " << budget << ":\n"
                         << source);
            Outcome after[2];
            for (const bool stepping : {false, true}) {
                // Clears RAM and builds a new Cpu, so the second way of running sees nothing of
                // the first.
                SetUp();
                load(source, at);
                cpu->registers.pc = at;
                // Cut to 16 bits: from program 14 on the product wraps, 14 * 0x1357 giving 0x0EC2.
                cpu->registers.psw = static_cast<uint16_t>(program * 0x1357);
                after[stepping] = spend(stepping, budget, scratch, logAt + 0x400);
            }
            // Guards against two runs that agree because hardly anything was executed.
            EXPECT_GT(after[0].count, 30u);
            EXPECT_FALSE(after[0].faulted);
            expectSame(after[0], after[1]);
            if (HasFailure()) {
                return; // the first program that differs says enough
            }
        }
    }
}

} // namespace
