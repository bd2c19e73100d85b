/*
 * Feeds the assembler and the disassembler input that no sensible user would write and checks that
 * they fail in an orderly way. The assembler may accept or refuse random text, but a refusal has
 * to come with a message that names the source. The disassembler gets random bytes in buffers
 * without slack.
 */
#include "isa/assembler.h"
#include "isa/disassembler.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Random and mangled sources must give messages, never a crash or an out-of-bounds access
// (this suite runs under the sanitizers).
TEST(Robustness, AssemblerSurvivesGarbage) {
    // A fixed seed gives the same 400 sources on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    const std::string alphabet = "movaddsubjmp d0a1(),:;.'\"\\x0123456789+-*/%<>&|^~ \t\n";
    const std::vector<std::string> pieces = {
        "mov",    "d0",   "a3",    ",",        "(",    ")",   "0x",     "ffffffffffffffffffff",
        "-",      ".org", ".byte", ".include", "\"",   "'",   ":",      ":16",
        "label",  "1/0",  "<<",    "99",       "\n",   " ",   ".space", "0x7fffffff",
        ".align", "psw",  "mdr",   "(d1,a0)",  ".equ", "jsr", "bne",    "~",
    };
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int n = static_cast<int>(rng() % 40);
        for (int k = 0; k < n; ++k) {
            // Whole tokens get the text past the first syntax checks; single characters break it
            // up in odd places.
            if (rng() % 2) {
                text += pieces[rng() % pieces.size()];
            } else {
                text += alphabet[rng() % alphabet.size()];
            }
        }
        Assembler as;
        if (!as.assembleText(text, "fuzz.s")) {
            // Must stop the test here, since the next line indexes the first error.
            ASSERT_FALSE(as.errors().empty()) << text;
            EXPECT_EQ(as.errors()[0].rfind("fuzz.s:", 0), 0u) << as.errors()[0];
        }
    }
}

TEST(Robustness, HugeAndWrappingValuesAreRefused) {
    for (const char* source : {" .space 0x7fffffffffff\n", " .org -1\n nop\n", " .align 0\n",
                               " .byte 99999999999999999999999\n", " mov 1<<70,d0\n",
                               " .byte -9223372036854775807-1 / -1\n"}) {
        Assembler as;
        EXPECT_FALSE(as.assembleText(source, "t.s")) << "accepted: " << source;
        EXPECT_FALSE(as.errors().empty()) << source;
    }
}

TEST(Robustness, DisassemblerReadsOnlyWhatItIsGiven) {
    std::mt19937 rng(777);
    for (int round = 0; round < 200; ++round) {
        // Exact-size heap buffers, so a read past the end is caught.
        std::vector<uint8_t> bytes(rng() % 12);
        for (auto& b : bytes) {
            b = static_cast<uint8_t>(rng());
        }
        const std::string listing = Disassembler::listing(bytes.data(), bytes.size(), rng());
        EXPECT_EQ(bytes.empty(), listing.empty());
    }
}

} // namespace
