/*
 * Feeds source text or files to the assembler and compares the bytes, symbols, listing or messages
 * that come out. The encoding tests fix which form of an instruction is chosen and how branches
 * settle once all labels are known. The error tests fix the exact wording and the FILE:LINE:COLUMN
 * position, so a change to a message has to be made here too. The fixture at the end writes real
 * files to try include paths and the limits on what may be read.
 */
#include "isa/assembler.h"
#include "isa/disassembler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>

namespace {

// A failed assembly is reported but does not stop the test; the comparison in the caller then runs
// on whatever image is left. The check for an empty error list keeps the failure message itself
// from indexing nothing.
std::vector<uint8_t> bytesOf(const std::string& source) {
    Assembler as;
    EXPECT_TRUE(as.assembleText(source)) << (as.errors().empty() ? "" : as.errors()[0]);
    return as.image();
}

using Bytes = std::vector<uint8_t>;

TEST(Assembler, ShortestEncodingThatHoldsTheValue) {
    // Immediates for data registers are sign-extended, which decides the size. 0x7f fits one byte,
    // but 0x80 in one byte would read back as -0x80, so it takes two, and 0x8000 takes three for
    // the same reason. A suffix such as :24 forces the wide form even for a small value.
    // Multi-byte values are stored low byte first.
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"mov 0x7f,d1", {0x85, 0x7F}},
        {"mov -1,d1", {0x85, 0xFF}},
        {"mov 0xffffff,d1", {0x85, 0xFF}}, // same register value as -1
        {"mov 0x80,d1", {0xF9, 0x80, 0x00}},
        {"mov 0x8000,d1", {0xF4, 0x71, 0x00, 0x80, 0x00}},
        {"mov 0x8000,a1", {0xDD, 0x00, 0x80}}, // zero-extended imm16
        {"mov -1,a1", {0xF4, 0x75, 0xFF, 0xFF, 0xFF}},
        {"cmp 0x8000,a0", {0xF4, 0x7C, 0x00, 0x80, 0x00}},
        {"cmp -0x8000,a0", {0xEC, 0x00, 0x80}},
        {"add 1,d0", {0xD4, 0x01}},
        {"add 0x100,d0", {0xF7, 0x18, 0x00, 0x01}},
        {"sub 1,d0", {0xF7, 0x1C, 0x01, 0x00}}, // no 8-bit form
        {"and 0x0f,d0", {0xF5, 0x00, 0x0F}},
        {"and 0x1ff,d0", {0xF7, 0x00, 0xFF, 0x01}},
        {"mov d0,(0x7f,a1)", {0x44, 0x7F}},
        {"mov d0,(-0x80,a1)", {0x44, 0x80}},
        {"mov d0,(0x80,a1)", {0xF7, 0x84, 0x80, 0x00}},
        {"mov d0,(0x8000,a1)", {0xF4, 0x04, 0x00, 0x80, 0x00}},
        {"movb (0x10),d2", {0xF4, 0xC6, 0x10, 0x00, 0x00}}, // only an abs24 form
        {"movbu (0x10),d2", {0xCE, 0x10, 0x00}},
        {"mov 5:24,d0", {0xF4, 0x70, 0x05, 0x00, 0x00}},
        {"mov (2:24,a0),d0", {0xF4, 0x80, 0x02, 0x00, 0x00}},
        {"mov a2,(d3,a1)", {0xF1, 0xB6}},
        {"bset d1,(a2)", {0xF0, 0x29}},
        {"mov d2,psw", {0xF3, 0xD8}},
        {"ext d3", {0xF3, 0xCD}},
        {"sub d2,d2", {0xAA}},
        {"MOV D1,(A0)", {0x01}}, // case does not matter
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(bytesOf(".org 0x1000\n " + text), want) << text;
    }
}

// (An) stands for (0,An) where an instruction exists only with a displacement; the
// disassembler still writes the displacement.
TEST(Assembler, IndirectMeansDisplacementZeroWhereNoIndirectFormExists) {
    // Each row holds the source, its bytes and the text the disassembler gives back. In 0x76 0x00
    // the second byte is the displacement of zero that the assembler added.
    const std::vector<std::tuple<std::string, Bytes, std::string>> cases = {
        {"mov (a1),a2", {0x76, 0x00}, "mov (0x0,a1),a2"},
        {"mov a3,(a0)", {0x53, 0x00}, "mov a3,(0x0,a0)"},
        {"movb (a2),d1", {0xF5, 0x29, 0x00}, "movb (0x0,a2),d1"},
        {"movx (a3),d0", {0xF5, 0x7C, 0x00}, "movx (0x0,a3),d0"},
        {"movx d2,(a1)", {0xF5, 0x56, 0x00}, "movx d2,(0x0,a1)"},
        // Where an (An) form exists it is the one taken.
        {"mov (a1),d2", {0x26}, "mov (a1),d2"},
        {"movb d1,(a0)", {0x11}, "movb d1,(a0)"},
        {"movbu (a2),d3", {0x3B}, "movbu (a2),d3"},
    };
    for (const auto& [text, want, listing] : cases) {
        const Bytes bytes = bytesOf(".org 0x1000\n " + text);
        EXPECT_EQ(bytes, want) << text;
        std::string back;
        // Decoding the produced bytes checks the two tools against each other, as the listing may
        // differ from the source that was typed.
        Disassembler::decode(bytes.data(), bytes.size(), 0x1000, &back);
        EXPECT_EQ(back, listing);
    }
    // Forms that take no displacement at all are still refused.
    for (const char* text : {"addnf (a1),a2", "jmp (0,a1)", "bset d0,(0,a1)"}) {
        Assembler as;
        EXPECT_FALSE(as.assembleText(std::string(" ") + text, "t.s")) << text;
    }
}

// Displacements count from the end of the branch instruction. In the backward case the nop is at 0
// and the two-byte bra at 1, so it ends at 3 and the target 0 is -3 away, stored as 0xFD.
TEST(Assembler, BranchesRelaxAcrossForwardReferences) {
    // The jump grows to 24 bits only when its target moves beyond 16 bits.
    const auto near = bytesOf(".org 0x8000\n jmp there\n .space 0x100\nthere: rts\n");
    // The three-byte jump ends where the 0x100 bytes of space begin, so the distance is exactly
    // 0x100. Only the first bytes are compared; the rest is fill.
    EXPECT_EQ(Bytes(near.begin(), near.begin() + 3), (Bytes{0xFC, 0x00, 0x01}));
    const auto far = bytesOf(".org 0x8000\n jmp there\n .space 0x8000\nthere: rts\n");
    // 0x8000 is one more than a signed 16-bit displacement can hold. The distance does not change
    // when the jump grows to five bytes, because it is measured from the jump's end.
    EXPECT_EQ(Bytes(far.begin(), far.begin() + 5), (Bytes{0xF4, 0xE0, 0x00, 0x80, 0x00}));
    // A backward short branch.
    EXPECT_EQ(bytesOf(".org 0\nl: nop\n bra l\n"), (Bytes{0xF6, 0xEA, 0xFD}));
    // A forward reference in an immediate settles on the shortest size.
    EXPECT_EQ(bytesOf(".org 0\n mov value,d0\n .equ value, 3\n"), (Bytes{0x80, 0x03}));
}

TEST(Assembler, DirectivesAndExpressions) {
    Assembler as;
    // The origin is 0x10 * 0x100 = 0x1000. The data up to the terminated string takes 15 bytes and
    // ends at 0x100e, so .align 4 adds one byte to reach 0x1010. Two bytes of 0xee follow, which
    // puts end at 0x1012 and makes end - start 0x12.
    ASSERT_TRUE(as.assembleText(".equ base, 0x10\n"
                                ".org base * 0x100\n"
                                "start: .byte 1, -1, 'A', (1 << 4) | 2\n"
                                " .half 0x1234, -2\n"
                                " .word24 start + 1\n"
                                " .ascii \"a\\n\"\n"
                                " .asciz \"b\"\n"
                                " .align 4\n"
                                " .space 2, 0xee\n"
                                "end: .byte end - start, 7 % 4, ~0 & 0xff, 9 / 2 - 1\n"));
    EXPECT_EQ(as.origin(), 0x1000u);
    // Of the two zeros after 'b', the first ends the .asciz string and the second is the alignment
    // byte. 9 / 2 - 1 gives 3 because division drops the remainder.
    EXPECT_EQ(as.image(), (Bytes{1,   0xFF, 'A', 0x12, 0x34, 0x12, 0xFE, 0xFF, 0x01, 0x10, 0x00,
                                 'a', '\n', 'b', 0,    0,    0xEE, 0xEE, 0x12, 3,    0xFF, 3}));
    int64_t v = 0;
    ASSERT_TRUE(as.symbol("end", &v));
    EXPECT_EQ(v, 0x1012);
}

TEST(Assembler, ExfHeaderCarriesLoadAddressAndEntry) {
    Assembler as;
    ASSERT_TRUE(as.assembleText(".org 0x9000\n nop\nmain: rts\n"));
    Bytes exf;
    // The header is 16 bytes: the load address 0x9000, then the entry 0x9001, one byte further
    // because of the nop, each in four bytes with the low byte first, then eight zeros. The image
    // follows directly.
    ASSERT_TRUE(as.exf("main", &exf));
    EXPECT_EQ(exf, (Bytes{0x00, 0x90, 0, 0, 0x01, 0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF6, 0xFE}));
    // The entry must be a defined symbol; this source has no start, so no file can be built.
    EXPECT_FALSE(as.exf("start", &exf));
}

// Assembling without .org is allowed here; only checkPlacement refuses such a program.
TEST(Assembler, NoOrgMeansOriginZero) {
    Assembler as;
    ASSERT_TRUE(as.assembleText("nop\n"));
    EXPECT_EQ(as.origin(), 0u);
    EXPECT_EQ(as.image(), Bytes{0xF6});
}

// Each wrong source with the first message it gets: FILE:LINE:COLUMN, the column at the part
// that is wrong.
TEST(Assembler, ErrorsNameFileLineAndColumn) {
    // Lines and columns count from 1. Branch distances are measured from the end of the
    // instruction: bra at 0 ends at 2 and the target is 0xca = 202, which gives 200. The bnex
    // starts at 301 and is three bytes long, so going back to 0 is -304. The first .org fixes the
    // lowest address that output may use, which is why a later .org 0x80 fails.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nop\n add d0,", "t.s:2:2: wrong operands for 'add': 'add' takes `Dn,Dm`, `imm,Am`, "
                          "`imm,Dm`, `Dn,Am`, `An,Am`, `An,Dm`"},
        {" add d0,psw\n", "t.s:1:2: wrong operands for 'add': 'add' takes `Dn,Dm`, `imm,Am`, "
                          "`imm,Dm`, `Dn,Am`, `An,Am`, `An,Dm`"},
        {" ext a0\n", "t.s:1:2: wrong operands for 'ext': 'ext' takes `Dn`"},
        {" rts d0\n", "t.s:1:2: wrong operands for 'rts': 'rts' takes no operands"},
        {"nop\nfoo d0\n", "t.s:2:1: unknown instruction 'foo'"},
        {" .bogus 1\n", "t.s:1:2: unknown directive '.bogus'"},
        {" bra nowhere\n", "t.s:1:6: undefined symbol 'nowhere'"},
        {" mov 0x1000000,d0\n", "t.s:1:6: value out of range for 'mov'"},
        {" mov d0,(-1)\n", "t.s:1:9: value out of range for 'mov'"},
        {" and -1,d0\n", "t.s:1:6: value out of range for 'and'"},
        {" mov d0,(d1)\n", "t.s:1:9: '(d1)': a data register cannot address memory"},
        {" mov d0,(8,d1)\n", "t.s:1:9: '(8,d1)': the base must be an address register"},
        {" jmp (d0)\n", "t.s:1:6: '(d0)': a data register cannot address memory"},
        {" mov 1+,d0\n", "t.s:1:6: bad expression '1+'"},
        {" .byte 256\n", "t.s:1:8: value out of range for 1 byte(s)"},
        {" .byte 1/0\n", "t.s:1:8: division by zero"},
        {" .ascii nope\n", "t.s:1:9: .ascii needs one quoted string"},
        {"d0: nop\n", "t.s:1:1: 'd0' cannot be a label"},
        {" .org 0x100\n .org 0x80\n nop\n",
         "t.s:3:2: output at 0x000080 lies outside 0x000100-0x1200ff"},
        {" .org 0\n nop\n .org 0\n nop\n", "t.s:4:2: output overlaps earlier output at 0x000000"},
        {" .include \"missing.s\"\n", "t.s:1:11: cannot open 'missing.s'"},
        {" mov 0x12,d0:16\n", "t.s:1:11: register 'd0' used as a value"},
        // A duplicate names the first definition, label or .equ.
        {"a: nop\n\n  a: nop\n", "t.s:3:3: duplicate label 'a', first defined at t.s:1:1"},
        {".equ x, 1\nx: nop\n", "t.s:2:1: duplicate label 'x', first defined at t.s:1:6"},
        {"x: nop\n.equ x, 1\n", "t.s:2:6: duplicate name 'x', first defined at t.s:1:1"},
        // A missing comma, a comment in another assembler's style.
        {" mov d0 d1\n", "t.s:1:8: missing comma between 'd0' and 'd1'"},
        {" mov (4,a0) d1\n", "t.s:1:12: missing comma between '(4,a0)' and 'd1'"},
        {" .byte 1 2\n", "t.s:1:9: missing comma between '1' and '2'"},
        {" .equ size 4\n", "t.s:1:11: missing comma between 'size' and '4'"},
        {" nop // wait\n", "t.s:1:6: '//' does not start a comment: comments start with ';'"},
        // A branch out of reach: its distance, its reach and what to write instead.
        {" bra far\n .space 200\nfar: nop\n",
         "t.s:1:6: branch target 0x0000ca is 200 bytes away, 'bra' reaches -128 to +127: use "
         "'jmp', which reaches all of memory"},
        {" beq far\n .space 200\nfar: nop\n",
         "t.s:1:6: branch target 0x0000ca is 200 bytes away, 'beq' reaches -128 to +127: branch "
         "with 'bne' over a 'jmp' instead"},
        {"back: nop\n .space 300\n bnex back\n",
         "t.s:3:7: branch target 0x000000 is -304 bytes away, 'bnex' reaches -128 to +127: "
         "branch with 'beqx' over a 'jmp' instead"},
        {" jmp far:16\n .space 0x10000\nfar: nop\n",
         "t.s:1:6: branch target 0x010003 is 65536 bytes away, 'jmp' reaches -32768 to +32767: "
         "drop the ':16' to let the assembler take the 24-bit form"},
    };
    for (const auto& [source, message] : cases) {
        Assembler as;
        EXPECT_FALSE(as.assembleText(source, "t.s")) << source;
        // Stops the test before the first message is read from an empty list.
        ASSERT_FALSE(as.errors().empty()) << source;
        EXPECT_EQ(as.errors()[0], message) << source;
        // A failed run leaves no partial image that a caller could take for a result.
        EXPECT_TRUE(as.image().empty());
    }
}

TEST(Assembler, EveryErrorIsReportedInLineOrderUpToTheCap) {
    Assembler as;
    // Syntax errors (lines 2, 4) and errors found in the passes (1, 3) interleave by line; the
    // label of a wrong line is still defined, so "there" is not undefined as well.
    EXPECT_FALSE(as.assembleText(" bra nowhere\nthere: mov d0 d1\n mov 0x1000000,d0\n"
                                 " .bogus\n bra there\n",
                                 "t.s"));
    EXPECT_EQ(as.errors(), (std::vector<std::string>{
                               "t.s:1:6: undefined symbol 'nowhere'",
                               "t.s:2:14: missing comma between 'd0' and 'd1'",
                               "t.s:3:6: value out of range for 'mov'",
                               "t.s:4:2: unknown directive '.bogus'",
                           }));

    std::string many;
    // Ten wrong lines more than the cap, each good for one message.
    for (std::size_t k = 0; k < Assembler::maxErrors + 10; ++k) {
        many += " bogus\n";
    }
    EXPECT_FALSE(as.assembleText(many, "t.s"));
    ASSERT_EQ(as.errors().size(), Assembler::maxErrors + 1);
    EXPECT_EQ(as.errors()[Assembler::maxErrors - 1], "t.s:100:2: unknown instruction 'bogus'");
    EXPECT_EQ(as.errors().back(), "t.s:101:2: too many errors, stopped after 100");
}

TEST(Assembler, DiagnosticShowsTheLineAndACaret) {
    Assembler as;
    // A tab counts as one column: "start:" takes 1 to 6, the tab 7, mov 8 to 10, the next tab 11
    // and "d0," 12 to 14, so the parenthesis is at 15.
    EXPECT_FALSE(as.assembleText("start:\tmov\td0,(d1)\n", "t.s"));
    ASSERT_EQ(as.diagnostics().size(), 1u);
    // Tabs before the column stay tabs, so the caret lines up as the line is shown.
    EXPECT_EQ(as.diagnostics()[0].render(),
              "t.s:1:15: '(d1)': a data register cannot address memory\n"
              "start:\tmov\td0,(d1)\n"
              "      \t   \t   ^");
    // An error about the file as a whole has no line to show.
    EXPECT_FALSE(as.assembleFile("/nonexistent/x.s"));
    // The same assembler is used again, so index 0 holds the new error only because each run
    // starts with an empty list.
    EXPECT_EQ(as.diagnostics()[0].render(), "/nonexistent/x.s: cannot open file");
}

TEST(Assembler, ByteOrderMarkIsSkipped) {
    Assembler as;
    ASSERT_TRUE(as.assembleText("\xEF\xBB\xBF .org 0x10\nstart: nop\n"));
    // The three bytes of the UTF-8 mark leave nothing in the image and do not disturb the
    // directive behind them.
    EXPECT_EQ(as.image(), (std::vector<uint8_t>{0xF6}));
    // Columns count from after the mark.
    EXPECT_FALSE(as.assembleText("\xEF\xBB\xBF bogus\n", "t.s"));
    // The column is 2 for the one space before the name; counting the mark would make it 5.
    EXPECT_EQ(as.errors()[0], "t.s:1:2: unknown instruction 'bogus'");
}

TEST(Assembler, PlacementMustBeSetAndInsideTheRange) {
    struct Case {
        std::string source;
        std::string error; // "" when the program is placed well
    };
    // The first three programs sit inside the range, one of them on its last byte. A nop is one
    // byte, so two of them at 0x11ffef reach 0x11fff0 and are refused. The empty source has no
    // statement to point at, so its message names only the file.
    const std::vector<Case> cases = {
        {" .org 0x8000\nstart: nop\n", ""},
        {" .org 0x100\n nop\n", ""},
        {" .org 0x11ffef\n nop\n", ""},
        {" nop\n", "t.s:1:2: no .org: place the program with .org inside 0x000100-0x11ffef"},
        {"", "t.s: no .org: place the program with .org inside 0x000100-0x11ffef"},
        {" .org 0xff\n nop\n",
         "t.s:1:7: the program at 0x0000ff-0x0000ff lies outside 0x000100-0x11ffef, where a "
         "program can be loaded"},
        {" .org 0x11ffef\n nop\n nop\n",
         "t.s:1:7: the program at 0x11ffef-0x11fff0 lies outside 0x000100-0x11ffef, where a "
         "program can be loaded"},
    };
    for (const Case& c : cases) {
        Assembler as;
        // Assembling succeeds for every row; the placement is judged separately afterwards.
        ASSERT_TRUE(as.assembleText(c.source, "t.s")) << c.source;
        // The second argument is the first address no longer allowed, while the messages print the
        // last allowed one, 0x11ffef.
        EXPECT_EQ(as.checkPlacement(0x100, 0x11fff0), c.error.empty()) << c.source;
        if (!c.error.empty()) {
            ASSERT_EQ(as.errors().size(), 1u);
            EXPECT_EQ(as.errors()[0], c.error);
        }
    }
}

TEST(Assembler, LabelsAndListing) {
    Assembler as;
    // mov n,d0 takes two bytes, which puts loop at 0x8002. The bne ends at 0x8004 and jumps back
    // 2, hence 0xfe.
    ASSERT_TRUE(as.assembleText("; demo\n .equ n, 3\n .org 0x8000\nstart: mov n,d0\n"
                                "loop:\tbne loop\n .asciz \"abcdefgh\"\n .space 100\n",
                                "t.s"));
    // Labels only, not .equ names, in source order.
    EXPECT_EQ(as.labels(),
              (std::vector<std::pair<std::string, uint32_t>>{{"start", 0x8000}, {"loop", 0x8002}}));
    // A row shows at most six bytes. The nine bytes of the string continue on a second row at
    // 0x800a without source text, whereas the 100 bytes of .space get a single row. The .equ line
    // has no address, since it places nothing.
    EXPECT_EQ(as.listing(), "                           ; demo\n"
                            "                            .equ n, 3\n"
                            "008000                      .org 0x8000\n"
                            "008000  80 03              start: mov n,d0\n"
                            "008002  e9 fe              loop:\tbne loop\n"
                            "008004  61 62 63 64 65 66   .asciz \"abcdefgh\"\n"
                            "00800a  67 68 00\n"
                            "00800d  00 00 00 00 00 00   .space 100\n");
}

class IncludeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name in the path keeps the tests of this fixture out of each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("velmo-as-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "sub");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before the assembler opens it.
        std::ofstream(dir / name) << text;
    }
    std::filesystem::path dir;
};

TEST_F(IncludeFiles, IncludeIsRelativeToTheIncludingFile) {
    write("main.s", ".org 0x100\n .include \"sub/defs.s\"\nstart: mov value,d0\n");
    // more.s is looked up in sub, where defs.s lies, not beside main.s or in the working
    // directory.
    write("sub/defs.s", ".equ value, 0x22\n .include \"more.s\"\n");
    write("sub/more.s", " nop\n");
    Assembler as;
    ASSERT_TRUE(as.assembleFile((dir / "main.s").string()));
    // The nop from the innermost file comes first, because included text is assembled at the place
    // of its .include. The .equ adds no bytes but gives mov its 0x22.
    EXPECT_EQ(as.image(), (Bytes{0xF6, 0x80, 0x22}));
}

TEST_F(IncludeFiles, ErrorsInIncludedFilesNameThatFile) {
    write("a.s", " nop\n .include \"b.s\"\n");
    write("b.s", " nop\n bogus\n");
    Assembler as;
    EXPECT_FALSE(as.assembleFile((dir / "a.s").string()));
    ASSERT_FALSE(as.errors().empty());
    // The position is the one inside b.s; the line of the .include in a.s does not appear.
    EXPECT_EQ(as.errors()[0], (dir / "b.s").string() + ":2:2: unknown instruction 'bogus'");
}

// Only regular files are read, none while it is already being read, not more than
// Assembler::sourceLimit bytes and Assembler::includeLimit includes in all.
TEST_F(IncludeFiles, IncludesAreBounded) {
    // Each line includes the file itself. All four must be refused at once, giving four errors;
    // following them would multiply the work by four at each level.
    write("four.s", " .include \"four.s\"\n .include \"four.s\"\n .include \"four.s\"\n"
                    " .include \"four.s\"\n");
    write("a.s", " .include \"b.s\"\n");
    write("b.s", " nop\n .include \"a.s\"\n");
    write("dot.s", " .include \".\"\n");
    write("root.s", " .include \"/\"\n");
    write("subdir.s", " nop\n .include \"sub\"\n");
    write("zero.s", " .include \"/dev/zero\"\n");
    // Opening a pipe for reading normally blocks until a writer appears, so the file type has to
    // be checked first or this test would hang.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    write("fifo.s", " .include \"pipe\"\n");
    write("huge.s", " .include \"huge.bin\"\n");
    std::ofstream(dir / "huge.bin").close();
    // One byte past the limit is the smallest size that must be refused.
    std::filesystem::resize_file(dir / "huge.bin", Assembler::sourceLimit + 1); // sparse
    // Half the limit in comment lines: once fits, twice does not.
    const std::string line = ";" + std::string(1022, 'x') + "\n";
    std::string half;
    // Each line is 1024 bytes long. The comparison includes equality, so the text ends just above
    // half the limit, and two copies are sure to exceed it.
    while (half.size() <= Assembler::sourceLimit / 2) {
        half += line;
    }
    write("half.s", half);
    write("twice.s", " .include \"half.s\"\n .include \"half.s\"\n");
    write("nop.s", " nop\n");
    write("again.s", " .include \"nop.s\"\n .include \"nop.s\"\n");
    write("empty.s", "");
    std::string many;
    // Counting from 0 up to and including the limit writes one include too many. The included file
    // is empty, so the size limit plays no part.
    for (std::size_t k = 0; k <= Assembler::includeLimit; ++k) {
        many += " .include \"empty.s\"\n";
    }
    write("many.s", many);

    struct Case {
        std::string file;
        std::string error; // the first error without the directory, "" when the file assembles
        // The exact count also catches follow-up errors after the first.
        std::size_t errors;
    };
    const std::vector<Case> cases = {
        {"four.s", "four.s:1:11: 'four.s' is already being included", 4},
        {"a.s", "b.s:2:11: 'a.s' is already being included", 1},
        {"dot.s", "dot.s:1:11: '.' is not a regular file", 1},
        {"root.s", "root.s:1:11: '/' is not a regular file", 1},
        {"subdir.s", "subdir.s:2:11: 'sub' is not a regular file", 1},
        {"zero.s", "zero.s:1:11: '/dev/zero' is not a regular file", 1},
        {"fifo.s", "fifo.s:1:11: 'pipe' is not a regular file", 1},
        {"huge.s", "huge.s:1:11: 'huge.bin' takes the source past 16 MiB", 1},
        {"twice.s", "twice.s:2:11: 'half.s' takes the source past 16 MiB", 1},
        {"again.s", "", 0}, // the same file twice, one after the other
        {"many.s", "many.s:4097:11: more than 4096 includes", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Assembler as;
        // The result of the call has to agree with the error list: true exactly when no error is
        // expected.
        EXPECT_EQ(as.assembleFile((dir / c.file).string()), c.error.empty());
        EXPECT_EQ(as.errors().size(), c.errors);
        if (!c.error.empty() && !as.errors().empty()) {
            // Messages give the file's path as it was opened, so the directory is put in front of
            // the expected text.
            EXPECT_EQ(as.errors()[0], dir.string() + "/" + c.error);
        }
    }
    // The file named on the command line is held to the same rules.
    for (const std::string& path :
         {(dir / "pipe").string(), dir.string(), std::string("/dev/zero")}) {
        Assembler as;
        EXPECT_FALSE(as.assembleFile(path));
        ASSERT_EQ(as.errors().size(), 1u);
        // There is no .include to point at, so neither line nor column is given.
        EXPECT_EQ(as.errors()[0], path + ": not a regular file");
    }
    Assembler as;
    EXPECT_FALSE(as.assembleFile((dir / "huge.bin").string()));
    ASSERT_EQ(as.errors().size(), 1u);
    // The wording differs from the include case, because here this file alone is too large, not
    // the sum of all source read.
    EXPECT_EQ(as.errors()[0], (dir / "huge.bin").string() + ": larger than 16 MiB");
}

} // namespace
