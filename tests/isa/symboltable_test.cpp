/*
 * Tests the table that links label names to addresses, from single entries up to its use in a
 * listing. Labels go in through add() or parse(), come out through text(), address(), labelsAt()
 * and describe(), and read() and write() wrap the text form in files. Error texts are compared in
 * full, because the command-line tools print them for the user. The last test joins assembler,
 * table and disassembler in one loop.
 */
#include "isa/assembler.h"
#include "isa/disassembler.h"
#include "isa/symboltable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(SymbolTable, TextReadsBackToTheSameTable) {
    SymbolTable t;
    EXPECT_TRUE(t.add("start", 0x8000));
    EXPECT_TRUE(t.add("loop", 0x8005));
    EXPECT_TRUE(t.add("also_start", 0x8000));
    EXPECT_TRUE(t.add(".local9", 0xFFFFFF));
    // The text is sorted by address, and labels that share an address keep the order in which they
    // were added, here start before also_start.
    const std::string text = t.text();
    EXPECT_EQ(text, "; velmo-as labels: address (hex) and name\n"
                    "008000 start\n008000 also_start\n008005 loop\nffffff .local9\n");
    SymbolTable back;
    std::string error;
    ASSERT_TRUE(back.parse(text, &error)) << error;
    // Comparing the text again also covers the order of labels at one address, which single
    // lookups would miss.
    EXPECT_EQ(back.text(), text);
    EXPECT_EQ(back.address("loop"), 0x8005u);
    EXPECT_EQ(back.address("nothing"), std::nullopt);
    EXPECT_EQ(back.labelsAt(0x8000), (std::vector<std::string>{"start", "also_start"}));
    EXPECT_TRUE(back.labelsAt(0x8001).empty());
}

TEST(SymbolTable, AddRefusesWhatCannotBeALabel) {
    SymbolTable t;
    EXPECT_TRUE(t.add("a", 1));
    EXPECT_FALSE(t.add("a", 2)); // twice
    // The last name holds the UTF-8 bytes of an accented letter; bytes above 0x7F are no part of a
    // label.
    for (const char* bad : {"", ".", "1abc", "a b", "a+1", "caf\xc3\xa9"}) {
        EXPECT_FALSE(t.add(bad, 0)) << bad;
    }
    // One past 0xFFFFFF, the largest address that six hex digits can show.
    EXPECT_FALSE(t.add("big", 0x1000000));
    // The refused calls left nothing behind, and "a" is still the only entry.
    EXPECT_EQ(t.size(), 1u);
}

TEST(SymbolTable, DescribeNamesTheNearestLabelBelow) {
    SymbolTable t;
    t.add("start", 0x8000);
    t.add("first", 0x9000);
    t.add("second", 0x9000);
    struct Case {
        uint32_t address;
        std::string text;
    };
    // The reach is 0x10000 inclusive: 0x19000 - 0x9000 is just within it, 0x19001 gives no text at
    // all. Of two labels at 0x9000 the one added first is used.
    const std::vector<Case> cases = {
        {0x7FFF, ""},
        {0x8000, "start"},
        {0x8001, "start+0x1"},
        {0x8FFF, "start+0xfff"},
        {0x9000, "first"},
        {0x9010, "first+0x10"},
        {0x19000, "first+0x10000"},
        {0x19001, ""}, // beyond the reach of a label
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.describe(c.address), c.text) << std::hex << c.address;
    }
    EXPECT_EQ(SymbolTable().describe(0x8000), "");
}

TEST(SymbolTable, ParseAcceptsCommentsAndCrlfAndRefusesMalformedLines) {
    SymbolTable t;
    std::string error;
    // Comment lines and blank lines are skipped, with or without a carriage return, and hex digits
    // may be upper case.
    ASSERT_TRUE(t.parse("; made by hand\r\n\r\n008000 start\r\n00800A Upper_Hex\n", &error))
        << error;
    EXPECT_EQ(t.address("Upper_Hex"), 0x800Au);
    struct Case {
        std::string text;
        std::string error;
    };
    // The line is cut at fixed places: six digits, one space, and the rest is the label. A second
    // space therefore shows up inside the reported label ' start'. The leading number is the line,
    // and comment lines count too.
    const std::vector<Case> cases = {
        {"8000 start\n", "1: expected an address of six hex digits, a space and a label"},
        {"008000start\n", "1: expected an address of six hex digits, a space and a label"},
        {"008000  start\n", "1: bad label ' start'"},
        {"00800g start\n", "1: bad address '00800g'"},
        {"008000 \n", "1: bad label ''"},
        {"008000 a\n008001 a\n", "2: label 'a' appears twice"},
        {"; ok\n008000 a-b\n", "2: bad label 'a-b'"},
    };
    for (const Case& c : cases) {
        SymbolTable s;
        EXPECT_FALSE(s.parse(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(SymbolTable, FilesAreWrittenAndReadWithErrorsNamingThem) {
    const auto dir = std::filesystem::temp_directory_path() / "velmo-symboltable";
    // Clears what an interrupted earlier run may have left.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SymbolTable t;
    t.add("start", 0x100);
    std::string error;
    ASSERT_TRUE(t.write((dir / "a.sym").string(), &error)) << error;
    SymbolTable back;
    ASSERT_TRUE(back.read((dir / "a.sym").string(), &error)) << error;
    EXPECT_EQ(back.address("start"), 0x100u);

    EXPECT_FALSE(back.read((dir / "none.sym").string(), &error));
    EXPECT_EQ(error, (dir / "none.sym").string() + ": cannot open file");
    // /dev/zero opens without trouble but has no end, so the kind of file must be checked before
    // its content is read.
    for (const std::string& odd : {dir.string(), std::string("/dev/zero")}) {
        EXPECT_FALSE(back.read(odd, &error));
        EXPECT_EQ(error, odd + ": not a regular file");
    }
    EXPECT_FALSE(t.write((dir / "no" / "such.sym").string(), &error));
    EXPECT_EQ(error, (dir / "no" / "such.sym").string() + ": cannot write file");
    std::ofstream(dir / "bad.sym") << "008000 ok\nnonsense\n";
    EXPECT_FALSE(SymbolTable().read((dir / "bad.sym").string(), &error));
    // read() puts the path and a colon before the message of parse(), which starts with the line
    // number.
    EXPECT_EQ(error, (dir / "bad.sym").string() +
                         ":2: expected an address of six hex digits, a space and a label");
    std::ofstream(dir / "huge.sym").close();
    // Grows the empty file to one byte over the limit without writing 16 MiB of data.
    std::filesystem::resize_file(dir / "huge.sym", SymbolTable::fileLimit + 1); // sparse
    EXPECT_FALSE(SymbolTable().read((dir / "huge.sym").string(), &error));
    EXPECT_EQ(error, (dir / "huge.sym").string() + ": larger than 16 MiB");
    std::filesystem::remove_all(dir);
}

// The disassembly with labels is source again: it assembles back to the same bytes.
TEST(SymbolTable, LabelledDisassemblyAssemblesBack) {
    // The 0x9000 bytes of space put far beyond the 0x7FFF that a signed 16-bit displacement can
    // reach, so the jump needs a longer form. far+2 is an rts without a label of its own, and sub
    // is a label that is also a mnemonic.
    const std::string source = " .org 0x8000\n"
                               "start: mov 3,d0\n"
                               "loop: add -1,d0\n"
                               " bne loop\n"
                               " jsr sub\n"
                               " jmp far+2\n"
                               " bra start\n"
                               "sub: rts\n"
                               " .space 0x9000\n"
                               "far: nop\n nop\n rts\n";
    Assembler as;
    // The message after << is evaluated only on failure, so errors()[0] is not touched while the
    // list is empty.
    ASSERT_TRUE(as.assembleText(source)) << as.errors()[0];
    SymbolTable symbols;
    for (const auto& [name, address] : as.labels()) {
        symbols.add(name, address);
    }
    const auto& image = as.image();
    const std::string listing =
        Disassembler::listing(image.data(), image.size(), as.origin(), &symbols);
    // A label stands on a line of its own above its instruction; mov 3,d0 takes two bytes, which
    // puts loop at 0x8002.
    EXPECT_NE(listing.find("loop:\n008002: "), std::string::npos);
    EXPECT_NE(listing.find("\tbne loop\n"), std::string::npos);
    EXPECT_NE(listing.find("\tjsr sub\n"), std::string::npos);
    EXPECT_NE(listing.find("\tjmp far+0x2\n"), std::string::npos);
    EXPECT_NE(listing.find("\tbra start\n"), std::string::npos);
    // Turn the listing into source: labels as they are, instructions after the tab.
    std::istringstream lines(listing);
    std::string line, again = " .org 0x8000\n";
    while (std::getline(lines, line)) {
        // A line without a tab is a label line and is kept whole. From the others the address and
        // the bytes before the tab are dropped, and a space is put in front of the instruction.
        const auto tab = line.find('\t');
        again += tab == std::string::npos ? line + "\n" : " " + line.substr(tab + 1) + "\n";
    }
    Assembler back;
    ASSERT_TRUE(back.assembleText(again)) << back.errors()[0];
    // The bytes agree only if each jump came back in its former length; one shorter form would
    // move what follows.
    EXPECT_EQ(back.image(), image);
    EXPECT_EQ(back.labels(), as.labels());
}

} // namespace
