/*
 * Runs the built assembler and disassembler as separate processes and checks what a user sees:
 * exit status, both output streams and the files left behind. A fixture gives each test its own
 * directory, writes the sources there, starts a tool through the shell and reads the results back.
 * Many cases chain the tools, with the .exf and .sym files of velmo-as as the input of velmo-dis.
 * Messages are compared word for word, so a change to their text has to be made here as well.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The names out and err in the directory are taken by run(), which overwrites both each time; read
// them before starting the next tool.
class Tools : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is part of the path, so different tests can run at the same time in
        // separate processes.
        dir = fs::temp_directory_path() /
              ("velmo-tools-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was killed did not reach TearDown, and its files could make a check for a
        // missing file fail.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& text) {
        // Binary mode keeps zero bytes and line ends as given. The temporary stream is closed at
        // the end of the statement, so the tool started next sees the whole file.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs a tool; returns its exit status, with standard output and error in files.
    int run(const std::string& tool, const std::string& args) {
        // The arguments go to the shell unquoted, so the paths used in these tests must not
        // contain spaces or shell characters.
        const std::string cmd = std::string(VELMO_BINARY_DIR) + "/" + tool + " " + args + " >" +
                                (dir / "out").string() + " 2>" + (dir / "err").string();
        // std::system returns a wait status and not the exit code. A tool ended by a signal gives
        // -1 here, which keeps a crash apart from the expected exit status 1.
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
};

TEST_F(Tools, AssembleThenDisassembleWithLabels) {
    // The lengths 5, 2, 3 and 1 put loop at 0x8005 and sub at 0x800b. The jsr counts from its end
    // at 0x800a, hence the displacement 01 00.
    write("p.s", "  .org 0x8000\nstart: mov 0x123456,a2\nloop: bne loop\n  jsr sub\n  rts\n"
                 "sub: rts\n");
    ASSERT_EQ(run("velmo-as", (dir / "p.s").string()), 0) << read("err");
    EXPECT_EQ(read("p.sym"), "; velmo-as labels: address (hex) and name\n"
                             "008000 start\n008005 loop\n00800b sub\n");
    // The symbol file beside the .exf is read by name.
    ASSERT_EQ(run("velmo-dis", (dir / "p.exf").string()), 0) << read("err");
    EXPECT_EQ(read("out"), "; entry 0x008000 (start)\n"
                           "start:\n"
                           "008000: f4 76 56 34 12\tmov 0x123456,a2\n"
                           "loop:\n"
                           "008005: e9 fe\tbne loop\n"
                           "008007: fd 01 00\tjsr sub\n"
                           "00800a: fe\trts\n"
                           "sub:\n"
                           "00800b: fe\trts\n");
    // Without the symbol file the same image must still be listed, with numbers in place of names.
    // The removal also matters further down, where the raw run must not create the file again.
    fs::remove(dir / "p.sym");
    ASSERT_EQ(run("velmo-dis", (dir / "p.exf").string()), 0) << read("err");
    EXPECT_EQ(read("out"), "; entry 0x008000\n"
                           "008000: f4 76 56 34 12\tmov 0x123456,a2\n"
                           "008005: e9 fe\tbne 0x008005\n"
                           "008007: fd 01 00\tjsr 0x00800b\n"
                           "00800a: fe\trts\n"
                           "00800b: fe\trts\n");
    ASSERT_EQ(run("velmo-as", "--raw --no-symbols -o " + (dir / "p.bin").string() + " " +
                                  (dir / "p.s").string()),
              0);
    EXPECT_FALSE(fs::exists(dir / "p.sym"));
    // The length is given because the bytes contain a zero, which would end a plain C string
    // early. They start with the first instruction: a raw image has no header.
    EXPECT_EQ(read("p.bin"), std::string("\xf4\x76\x56\x34\x12\xe9\xfe\xfd\x01\x00\xfe\xfe", 12));
    // A raw file carries no load address, so it comes from the option; a value other than the
    // program's own shows that the option is used.
    ASSERT_EQ(run("velmo-dis", "--raw --org 0x8005 " + (dir / "p.bin").string()), 0);
    // 28 characters reach just past the tab into the operand, enough to check the address and the
    // bytes.
    EXPECT_EQ(read("out").substr(0, 28), "008005: f4 76 56 34 12\tmov 0");
}

TEST_F(Tools, SymbolFileNamedOrBroken) {
    write("p.s", " .org 0x8000\nstart: bra start\n jmp start+1\n");
    ASSERT_EQ(run("velmo-as", "-o " + (dir / "q.exf").string() + " " + (dir / "p.s").string()), 0);
    ASSERT_TRUE(fs::exists(dir / "q.sym")); // beside the output, not the source
    // With the new name the file is no longer found beside q.exf, so labels in the next listing
    // can only come from --symbols.
    fs::rename(dir / "q.sym", dir / "other.sym");
    ASSERT_EQ(run("velmo-dis",
                  "--symbols " + (dir / "other.sym").string() + " " + (dir / "q.exf").string()),
              0)
        << read("err");
    // The jmp at 0x8002 ends at 0x8005, and fc ff is -4, which gives 0x8001. No label stands
    // there, so it prints as start+0x1.
    EXPECT_EQ(read("out"), "; entry 0x008000 (start)\nstart:\n008000: ea fe\tbra start\n"
                           "008002: fc fc ff\tjmp start+0x1\n");
    // Named on the command line, a bad file is an error; found by name, a warning.
    write("q.sym", "8000 start\n");
    EXPECT_EQ(
        run("velmo-dis", "--symbols " + (dir / "q.sym").string() + " " + (dir / "q.exf").string()),
        1);
    EXPECT_EQ(read("err"), (dir / "q.sym").string() +
                               ":1: expected an address of six hex digits, a space and a label\n");
    // The same broken file, now found by its name: the listing still succeeds, with plain
    // addresses and a warning on standard error.
    EXPECT_EQ(run("velmo-dis", (dir / "q.exf").string()), 0);
    EXPECT_EQ(read("err"), "velmo-dis: warning: " + (dir / "q.sym").string() +
                               ":1: expected an address of six hex digits, a space and a label "
                               "(labels not shown)\n");
    EXPECT_EQ(read("out"),
              "; entry 0x008000\n008000: ea fe\tbra 0x008000\n008002: fc fc ff\tjmp 0x008001\n");
    EXPECT_EQ(run("velmo-dis",
                  "--symbols " + (dir / "none.sym").string() + " " + (dir / "q.exf").string()),
              1);
    EXPECT_EQ(read("err"), (dir / "none.sym").string() + ": cannot open file\n");
}

TEST_F(Tools, ListingAndStandardOutput) {
    write("p.s", " .org 0x8000\nstart: nop ; idle\n rts\n");
    ASSERT_EQ(run("velmo-as", "-l " + (dir / "p.lst").string() + " -o - " + (dir / "p.s").string()),
              0)
        << read("err");
    // The load address and the entry, both 0x8000 in little-endian, then eight zero bytes and the
    // two instructions. The explicit lengths keep the zero bytes in the strings.
    EXPECT_EQ(read("out"), std::string("\x00\x80\x00\x00\x00\x80\x00\x00", 8) +
                               std::string(8, '\0') + "\xf6\xfe");
    // Nothing is written beside standard output.
    EXPECT_FALSE(fs::exists(dir / "p.exf"));
    EXPECT_FALSE(fs::exists(dir / "p.sym"));
    EXPECT_FALSE(fs::exists(dir / "-.sym"));
    EXPECT_EQ(read("p.lst"), "008000                      .org 0x8000\n"
                             "008000  f6                 start: nop ; idle\n"
                             "008001  fe                  rts\n");
}

TEST_F(Tools, UsageErrorsExitOne) {
    write("p.s", " .org 0x8000\nstart: rts\n");
    const std::string src = (dir / "p.s").string();
    for (const std::string tool : {"velmo-as", "velmo-dis"}) {
        // No input, an unknown option, two inputs, and two options that lack their value.
        for (const std::string& args : {std::string(), "--bogus " + src, src + " " + src,
                                        std::string("-o"), std::string("--symbols")}) {
            // The --symbols case is meant for velmo-dis, where the option takes a file name.
            if (tool == "velmo-as" && args == "--symbols") {
                continue;
            }
            EXPECT_EQ(run(tool, args), 1) << tool << " " << args;
            // rfind with position 0 looks only at the start of the text, so this is a test for a
            // prefix.
            EXPECT_EQ(read("err").rfind(tool + ": ", 0), 0u) << read("err");
            EXPECT_NE(read("err").find("(" + tool + " --help)"), std::string::npos);
        }
        EXPECT_EQ(run(tool, "--version"), 0);
        // Only the start of the version is fixed; later digits can change without touching the
        // test.
        EXPECT_EQ(read("out").rfind(tool + " 0.", 0), 0u) << read("out");
        EXPECT_EQ(run(tool, "--help"), 0);
    }
}

TEST_F(Tools, AssemblerErrorsWriteNothing) {
    const std::string src = (dir / "bad.s").string();
    write("bad.s", " .org 0x8000\nstart:\n mov d0,(d1)\n bra nowhere\n mov 0x1000000,d0\n");
    // The three bad lines fail for different reasons: operand form, missing symbol, and a value
    // one past 24 bits. One bad line must not hide the next, so the messages appear together and
    // in line order.
    EXPECT_EQ(run("velmo-as", "-o " + (dir / "bad.exf").string() + " " + src), 1);
    // Every error, each with its line and a caret under the column.
    EXPECT_EQ(read("err"), src + ":3:9: '(d1)': a data register cannot address memory\n" +
                               " mov d0,(d1)\n        ^\n" + src +
                               ":4:6: undefined symbol 'nowhere'\n bra nowhere\n     ^\n" + src +
                               ":5:6: value out of range for 'mov'\n mov 0x1000000,d0\n     ^\n");
    // The output was named with -o, yet neither it nor its symbol file may exist after an error.
    EXPECT_FALSE(fs::exists(dir / "bad.exf"));
    EXPECT_FALSE(fs::exists(dir / "bad.sym"));

    write("noentry.s", " .org 0x8000\nmain: rts\n");
    EXPECT_EQ(run("velmo-as", (dir / "noentry.s").string()), 1);
    EXPECT_EQ(read("err"), (dir / "noentry.s").string() + ": entry label 'start' is not defined\n");
    // The same source assembles once the entry label is named, so only the default 'start' was
    // missing.
    EXPECT_EQ(run("velmo-as", "--entry main " + (dir / "noentry.s").string()), 0);

    // An .exf must be placed where the loader takes it; a raw image anywhere in memory.
    write("low.s", " .org 0\nstart: rts\n");
    // The range in the message includes both ends: one rts at address 0 occupies
    // 0x000000-0x000000. The column is that of the .org operand, where the mistake can be
    // corrected.
    EXPECT_EQ(run("velmo-as", (dir / "low.s").string()), 1);
    EXPECT_EQ(read("err"), (dir / "low.s").string() +
                               ":1:7: the program at 0x000000-0x000000 lies outside "
                               "0x000100-0x11ffef, where a program can be loaded\n .org 0\n"
                               "      ^\n");
    EXPECT_FALSE(fs::exists(dir / "low.exf"));
    EXPECT_EQ(run("velmo-as", "--raw " + (dir / "low.s").string()), 0) << read("err");
    write("high.s", " .org 0x11ffff\nstart: rts\n rts\n");
    // The first rts fits at 0x11ffff, the second would lie at 0x120000, one past device memory.
    EXPECT_EQ(run("velmo-as", "--raw " + (dir / "high.s").string()), 1);
    EXPECT_NE(read("err").find("lies outside 0x000000-0x11ffff"), std::string::npos);
    write("noorg.s", "start: rts\n");
    EXPECT_EQ(run("velmo-as", "--raw " + (dir / "noorg.s").string()), 1);
    // Without .org there is no operand to point at, so the position is that of the first
    // instruction, column 8 after "start: ".
    EXPECT_EQ(read("err"), (dir / "noorg.s").string() +
                               ":1:8: no .org: place the program with .org inside "
                               "0x000000-0x11ffff\nstart: rts\n       ^\n");

    EXPECT_EQ(run("velmo-as", (dir / "missing.s").string()), 1);
    EXPECT_EQ(read("err"), (dir / "missing.s").string() + ": cannot open file\n");
}

TEST_F(Tools, DisassemblerRejectsImplausibleExf) {
    // Builds a header by hand and not with the project's own code, so that a mistake there cannot
    // cancel out. Both words are little-endian: the cast keeps the low eight bits after the shift,
    // and 0x8000 becomes 00 80 00 00.
    const auto header = [](uint32_t load, uint32_t entry) {
        std::string h(16, '\0');
        for (int k = 0; k < 4; ++k) {
            h[k] = static_cast<char>(load >> (8 * k));
            h[4 + k] = static_cast<char>(entry >> (8 * k));
        }
        return h;
    };
    struct Case {
        std::string bytes;
        std::string error; // after "FILE: "; "" when the file is read
    };
    // This check is looser than the one for loading: one byte at 0x11ffff ends at 0x120000 and is
    // still accepted. Load address, entry and image end are each tested by themselves; in the
    // fourth case only the entry is wrong. The last case is a foreign file, whose bytes 4d 5a 90
    // 00 read as load address 0x905a4d.
    const std::vector<Case> cases = {
        {header(0x8000, 0x8000) + "\xfe", ""},
        {header(0x11ffff, 0x11ffff) + "\xfe", ""},
        {header(0x120000, 0x8000) + "\xfe",
         "not a plausible .exf: load address 0x120000, entry 0x8000, image end 0x120001, but "
         "device memory is 0x000000-0x11ffff (--raw reads any file as bytes)"},
        {header(0x8000, 0x120000),
         "not a plausible .exf: load address 0x8000, entry 0x120000, image end 0x8000, but "
         "device memory is 0x000000-0x11ffff (--raw reads any file as bytes)"},
        {header(0x11ffff, 0x11ffff) + "\xfe\xfe",
         "not a plausible .exf: load address 0x11ffff, entry 0x11ffff, image end 0x120001, but "
         "device memory is 0x000000-0x11ffff (--raw reads any file as bytes)"},
        {std::string("MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff\x00\x00", 16),
         "not a plausible .exf: load address 0x905a4d, entry 0x3, image end 0x905a4d, but "
         "device memory is 0x000000-0x11ffff (--raw reads any file as bytes)"},
    };
    for (const Case& c : cases) {
        write("x.exf", c.bytes);
        EXPECT_EQ(run("velmo-dis", (dir / "x.exf").string()), c.error.empty() ? 0 : 1) << c.error;
        // Standard error must be empty for accepted files, so an unwanted warning fails as well.
        EXPECT_EQ(read("err"),
                  c.error.empty() ? "" : (dir / "x.exf").string() + ": " + c.error + "\n");
    }
    // x.exf still holds the last refused case; read as raw bytes it needs no valid header.
    EXPECT_EQ(run("velmo-dis", "--raw " + (dir / "x.exf").string()), 0);
}

TEST_F(Tools, DisassemblerRejectsShortExf) {
    write("empty.exf", "");
    EXPECT_EQ(run("velmo-dis", (dir / "empty.exf").string()), 1);
    EXPECT_EQ(read("err"), (dir / "empty.exf").string() + ": empty file, not an .exf\n");
    // Six of sixteen bytes; the message names both numbers. An empty file has its own message
    // above.
    write("short.exf", std::string("\x00\x80\x00\x00\x00\x80", 6));
    EXPECT_EQ(run("velmo-dis", (dir / "short.exf").string()), 1);
    EXPECT_EQ(read("err"),
              (dir / "short.exf").string() + ": truncated .exf header (6 of 16 bytes)\n");
    // A header alone is a valid, empty program.
    write("header.exf", std::string(16, '\0'));
    // Load address 0 and an entry outside the empty image are accepted, although a program like
    // this could not be loaded.
    EXPECT_EQ(run("velmo-dis", (dir / "header.exf").string()), 0);
    EXPECT_EQ(read("out"), "; entry 0x000000\n");
    // An instruction cut off by the end of the file shows as data.
    write("cut.exf", std::string(16, '\0') + "\xf4\x76\x56");
    EXPECT_EQ(run("velmo-dis", (dir / "cut.exf").string()), 0);
    // f4 opens a five-byte instruction but only three bytes are left, so it is shown alone as
    // data. Decoding goes on at the next byte, where 76 56 happens to be a complete instruction.
    EXPECT_EQ(read("out"),
              "; entry 0x000000\n000000: f4\t.byte 0xf4\n000001: 76 56\tmov (0x56,a1),a2\n");
}

} // namespace
