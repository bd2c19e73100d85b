/*
 * Holds the assembler and the disassembler to one shared description of the instruction set. For
 * each defined opcode byte it builds instruction bytes, decodes them to text, assembles that text
 * and compares the bytes, then decodes again and compares the text. Separate tests pin down what
 * such a round trip cannot notice: which bytes are undefined, which first bytes open a page, how
 * long the encodings are and how the text is spelled. Expected values are written out by hand
 * there, so a mistake in the description cannot confirm itself.
 */
#include "isa/assembler.h"
#include "isa/disassembler.h"
#include "isa/isa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// High enough for backward branches: a three-byte jmp here with displacement -0x8000 lands at
// 0x8003 - 0x8000 = 0x000003, still a valid address.
constexpr uint32_t org = 0x8000;

// Field contents tried for every encoding: zero, small, sign boundaries, all ones, mixed.
const std::vector<std::vector<uint8_t>> fieldPatterns = {
    {0x00, 0x00, 0x00}, {0x01, 0x00, 0x00}, {0x7F, 0xFF, 0x7F}, {0x80, 0x00, 0x80},
    {0xFF, 0xFF, 0xFF}, {0x56, 0x34, 0x12}, {0xAA, 0x55, 0xAA}, {0xFE, 0x7F, 0x00},
};

// Builds the bytes of one instruction: page prefix if there is one, opcode byte, then the operand
// field. The field must hold at least fieldBytes(e) bytes, because it is indexed without a check.
std::vector<uint8_t> instruction(uint8_t page, uint8_t byte, const isa::Encoding& e,
                                 const std::vector<uint8_t>& field) {
    std::vector<uint8_t> b;
    // Page 0 stands for the opcodes without a prefix, so no byte is emitted for it.
    if (page) {
        b.push_back(page);
    }
    b.push_back(byte);
    // Fields are little-endian and take only the leading bytes of a pattern: {0x56, 0x34, 0x12}
    // serves as 0x56, 0x3456 or 0x123456, depending on the field's width.
    for (unsigned k = 0; k < isa::fieldBytes(e); ++k) {
        b.push_back(field[k]);
    }
    return b;
}

// Places the text at the same address as org, so that branch targets printed by the disassembler
// give back the same displacements.
std::vector<uint8_t> assemble(const std::string& text) {
    Assembler as;
    const bool ok = as.assembleText("  .org 0x8000\n  " + text + "\n");
    // EXPECT and not ASSERT, which needs a function returning void; after a failure the caller
    // still gets an image to compare.
    EXPECT_TRUE(ok) << text << (as.errors().empty() ? "" : "\n" + as.errors()[0]);
    return as.image();
}

TEST(RoundTrip, EveryDefinedEncodingAssemblesBackToItsBytes) {
    // A set, so that a row matched by several opcode bytes counts once.
    std::set<std::size_t> rowsSeen;
    int instructions = 0;
    // 0xF6 is left out because it opens no page.
    for (int page : {0, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF7}) {
        for (int b = 0; b < 256; ++b) {
            const int row = isa::findEncoding(static_cast<uint8_t>(page), static_cast<uint8_t>(b));
            // A negative row means an undefined byte. Page rows are only prefixes; their second
            // byte is covered when the outer loop reaches that page.
            if (row < 0 || isa::encodings[row].op == isa::Op::Page) {
                continue;
            }
            rowsSeen.insert(static_cast<std::size_t>(row));
            const isa::Encoding& e = isa::encodings[row];
            for (const auto& field : fieldPatterns) {
                const auto bytes =
                    instruction(static_cast<uint8_t>(page), static_cast<uint8_t>(b), e, field);
                ASSERT_EQ(bytes.size(), e.length);
                std::string text;
                ASSERT_EQ(Disassembler::decode(bytes.data(), bytes.size(), org, &text), e.length);
                // Holds only if the text shows a width that is larger than needed: f8 80 ff must
                // print as "mov -0x80:16,d0", since plain "mov -0x80,d0" assembles to the shorter
                // 80 80.
                EXPECT_EQ(assemble(text), bytes) << text;
                // Text -> bytes -> text gives the same text.
                const auto again = assemble(text);
                std::string text2;
                Disassembler::decode(again.data(), again.size(), org, &text2);
                EXPECT_EQ(text2, text);
                ++instructions;
                if (isa::fieldBytes(e) == 0) {
                    break; // no field: one pattern is all there is
                }
            }
        }
    }
    // Every row of the description is reachable by some byte.
    EXPECT_EQ(rowsSeen.size() + 3, isa::encodingCount); // the three page-prefix rows
    // Puts the number of round trips into the test report; nothing is checked against it.
    RecordProperty("instructions", instructions);
}

// Undefined bytes, written out per table; the description must leave exactly these undefined.
struct UndefinedCase {
    // 0 for the table of first bytes, otherwise the prefix byte. The ranges below include both
    // ends.
    int page;
    std::vector<std::pair<int, int>> ranges;
};

bool listed(const UndefinedCase& c, int b) {
    for (auto [lo, hi] : c.ranges) {
        if (b >= lo && b <= hi) {
            return true;
        }
    }
    return false;
}

// Turns a predicate into one-byte ranges, for gaps that follow a bit pattern. The plain function
// pointer accepts lambdas as long as they capture nothing.
std::vector<std::pair<int, int>> bytesWhere(bool (*pred)(int)) {
    std::vector<std::pair<int, int>> r;
    for (int b = 0; b < 256; ++b) {
        if (pred(b)) {
            r.push_back({b, b});
        }
    }
    return r;
}

TEST(RoundTrip, UndefinedBytesAreExactlyTheTablesGaps) {
    // For page 0xF0 the predicate gives 0x02, 0x03, 0x06, 0x07 and so on up to 0x0F, then the
    // whole of 0x10-0x1F.
    const std::vector<UndefinedCase> cases = {
        {0, {{0xFF, 0xFF}}},
        {0xF0, bytesWhere([](int b) { return b < 0x20 && (b >= 0x10 || (b & 3) >= 2); })},
        {0xF1, {}},
        {0xF2, {{0xA0, 0xBF}}},
        {0xF3, bytesWhere([](int b) {
             // The low two bits decide within a block: in 0xC0-0xCF the gaps are 0xC2, 0xC3, 0xC6
             // and so on, while in 0xD0-0xDF only 0xD0, 0xD4, 0xD8 and 0xDC are defined.
             return (b >= 0x70 && b <= 0x8F) || (b >= 0xA0 && b <= 0xBF) ||
                    (b >= 0xC0 && b <= 0xCF && (b & 3) >= 2) ||
                    (b >= 0xD0 && b <= 0xDF && (b & 3) != 0) || (b >= 0xE8 && b <= 0xEF) ||
                    b >= 0xF4;
         })},
        {0xF4, {{0x48, 0x4F}, {0x54, 0x5F}, {0xCC, 0xCF}, {0xD4, 0xDF}, {0xE2, 0xEF}}},
        {0xF5, {{0x40, 0x4F}, {0x60, 0x6F}, {0x80, 0xDF}, {0xEA, 0xEB}, {0xF0, 0xFB}}},
        {0xF7,
         {{0x11, 0x13}, {0x15, 0x17}, {0x24, 0x2F}, {0x34, 0x3F}, {0x44, 0x47}, {0xE0, 0xFF}}},
    };
    for (const auto& c : cases) {
        for (int b = 0; b < 256; ++b) {
            const bool undefined =
                isa::findEncoding(static_cast<uint8_t>(c.page), static_cast<uint8_t>(b)) < 0;
            // Compared in both directions: a gap that gets defined fails as well as a defined byte
            // that goes missing.
            EXPECT_EQ(undefined, listed(c, b))
                << std::hex << "page 0x" << c.page << " byte 0x" << b;
            if (!undefined) {
                continue;
            }
            // The disassembler shows the first byte as data and goes on with the next.
            std::vector<uint8_t> bytes(8, 0);
            std::size_t n = 0;
            if (c.page) {
                bytes[n++] = static_cast<uint8_t>(c.page);
            }
            bytes[n] = static_cast<uint8_t>(b);
            std::string text;
            EXPECT_EQ(Disassembler::decode(bytes.data(), bytes.size(), org, &text), 1u);
            char expect[16];
            // bytes[0] is the page where there is one: 0xF0 followed by 0x12 must give ".byte
            // 0xf0" with length 1, which leaves 0x12 to be decoded by itself.
            std::snprintf(expect, sizeof expect, ".byte 0x%02x", bytes[0]);
            EXPECT_EQ(text, expect);
        }
    }
}

// The pages are read off the rows that open them.
TEST(RoundTrip, PagesAreTheFirstBytesThatOpenOne) {
    const std::vector<uint8_t> want = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF7};
    EXPECT_EQ(std::vector<uint8_t>(isa::pages.begin(), isa::pages.end()), want);
    for (unsigned b = 0; b < 256; ++b) {
        const auto k = std::find(want.begin(), want.end(), b);
        EXPECT_EQ(isa::isPage(b), k != want.end()) << std::hex << b;
        // The index is the position in the list and not the distance from 0xF0: 0xF7 has index 6,
        // because 0xF6 is missing.
        EXPECT_EQ(isa::pageIndex(b), k != want.end() ? k - want.begin() : -1) << std::hex << b;
    }
    EXPECT_EQ(isa::findEncoding(0xF6, 0x00), -1); // no page
}

TEST(RoundTrip, LengthsFollowThePage) {
    for (const auto& e : isa::encodings) {
        if (e.op == isa::Op::Page) {
            continue;
        }
        // 0 means that the page does not fix the length, which is the case for opcodes without a
        // prefix.
        const unsigned want = e.page == 0xF4   ? 5
                              : e.page == 0xF5 ? 3
                              : e.page == 0xF7 ? 4
                              : e.page         ? 2
                                               : 0;
        if (want) {
            EXPECT_EQ(e.length, want) << e.mnemonic;
        }
        // Opcode byte, prefix if any, and field must add up: on page 0xF4 that is 2 + 3 = 5.
        EXPECT_EQ(e.length, (e.page ? 2u : 1u) + isa::fieldBytes(e)) << e.mnemonic;
    }
}

TEST(Disassembler, ListingFormat) {
    const std::vector<uint8_t> bytes = {0xF4, 0x76, 0x56, 0x34, 0x12, 0xE9, 0xFE, 0xFF, 0xF3};
    // The branch e9 fe at 0x8005 counts from the next instruction: 0x8007 - 2 = 0x8005.
    EXPECT_EQ(Disassembler::listing(bytes.data(), bytes.size(), 0x8000),
              "008000: f4 76 56 34 12\tmov 0x123456,a2\n"
              "008005: e9 fe\tbne 0x008005\n"
              "008007: ff\t.byte 0xff\n"
              "008008: f3\t.byte 0xf3\n"); // cut off at the end of the image
}

TEST(Disassembler, IssueSyntaxExamples) {
    // The same field bytes 00 80 print as 0x8000 for mov to a0 but as -0x8000 for cmp, so the sign
    // belongs to the encoding. Likewise 0x80 takes an immediate for d0 while 0x84 is a register
    // move.
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
        {{0x41, 0x08}, "mov d1,(0x8,a0)"},
        {{0xF0, 0x92}, "movbu (d1,a0),d2"},
        {{0xF0, 0x05}, "jsr (a1)"},
        {{0xF7, 0x10, 0xF0, 0xFF}, "and 0xfff0,psw"},
        {{0xF3, 0xE3}, "mov mdr,d3"},
        {{0x80, 0x80}, "mov -0x80,d0"},
        {{0xF8, 0x80, 0xFF}, "mov -0x80:16,d0"}, // longer than needed: width shown
        {{0xDC, 0x00, 0x80}, "mov 0x8000,a0"},
        {{0xEC, 0x00, 0x80}, "cmp -0x8000,a0"},
        {{0xF4, 0xB1, 0xFE, 0xFF, 0xFF}, "movx (-0x2:24,a0),d1"},
        {{0xFC, 0x00, 0x80}, "jmp 0x000003"},
        {{0xA5}, "sub d1,d1"},
        {{0x84}, "mov d1,d0"},
    };
    for (const auto& [bytes, want] : cases) {
        std::string text;
        Disassembler::decode(bytes.data(), bytes.size(), 0x8000, &text);
        EXPECT_EQ(text, want);
    }
}

} // namespace
