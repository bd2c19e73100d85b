#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class Tools : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velmo-tools-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& text) {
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
        const std::string cmd = std::string(VELMO_BINARY_DIR) + "/" + tool + " " + args + " >" +
                                (dir / "out").string() + " 2>" + (dir / "err").string();
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
};

TEST_F(Tools, AssembleThenDisassemble) {
    write("p.s", "  .org 0x8000\nstart: mov 0x123456,a2\nloop: bne loop\n  rts\n");
    ASSERT_EQ(run("velmo-as", (dir / "p.s").string()), 0) << read("err");
    ASSERT_EQ(run("velmo-dis", (dir / "p.exf").string()), 0) << read("err");
    EXPECT_EQ(read("out"), "; entry 0x008000\n"
                           "008000: f4 76 56 34 12\tmov 0x123456,a2\n"
                           "008005: e9 fe\tbne 0x008005\n"
                           "008007: fe\trts\n");
    ASSERT_EQ(
        run("velmo-as", "--raw -o " + (dir / "p.bin").string() + " " + (dir / "p.s").string()), 0);
    EXPECT_EQ(read("p.bin"), std::string("\xf4\x76\x56\x34\x12\xe9\xfe\xfe", 8));
    ASSERT_EQ(run("velmo-dis", "--raw --org 0x8005 " + (dir / "p.bin").string()), 0);
    EXPECT_EQ(read("out").substr(0, 28), "008005: f4 76 56 34 12\tmov 0");
}

TEST_F(Tools, AssemblerErrorsWriteNothing) {
    const std::string src = (dir / "bad.s").string();
    write("bad.s", " nop\n mov d0,(d1)\n bra nowhere\n mov 0x1000000,d0\n");
    EXPECT_EQ(run("velmo-as", "-o " + (dir / "bad.exf").string() + " " + src), 1);
    EXPECT_EQ(read("err"), src + ":2: '(d1)': a data register cannot address memory\n");
    EXPECT_FALSE(fs::exists(dir / "bad.exf"));

    write("bad2.s", " bra nowhere\n mov 0x1000000,d0\n");
    EXPECT_EQ(run("velmo-as", (dir / "bad2.s").string()), 1);
    EXPECT_EQ(read("err"), (dir / "bad2.s").string() + ":1: undefined symbol 'nowhere'\n" +
                               (dir / "bad2.s").string() + ":2: value out of range for 'mov'\n");
    EXPECT_FALSE(fs::exists(dir / "bad2.exf"));

    write("noentry.s", " .org 0x8000\nmain: rts\n");
    EXPECT_EQ(run("velmo-as", (dir / "noentry.s").string()), 1);
    EXPECT_EQ(read("err"), (dir / "noentry.s").string() + ": entry label 'start' is not defined\n");
    EXPECT_EQ(run("velmo-as", "--entry main " + (dir / "noentry.s").string()), 0);

    EXPECT_EQ(run("velmo-as", (dir / "missing.s").string()), 1);
    EXPECT_NE(read("err").find("cannot open"), std::string::npos);
}

TEST_F(Tools, DisassemblerRejectsShortExf) {
    write("empty.exf", "");
    EXPECT_EQ(run("velmo-dis", (dir / "empty.exf").string()), 1);
    EXPECT_EQ(read("err"), (dir / "empty.exf").string() + ": empty file, not an .exf\n");
    write("short.exf", std::string("\x00\x80\x00\x00\x00\x80", 6));
    EXPECT_EQ(run("velmo-dis", (dir / "short.exf").string()), 1);
    EXPECT_EQ(read("err"),
              (dir / "short.exf").string() + ": truncated .exf header (6 of 16 bytes)\n");
    // A header alone is a valid, empty program.
    write("header.exf", std::string(16, '\0'));
    EXPECT_EQ(run("velmo-dis", (dir / "header.exf").string()), 0);
    EXPECT_EQ(read("out"), "; entry 0x000000\n");
    // An instruction cut off by the end of the file shows as data.
    write("cut.exf", std::string(16, '\0') + "\xf4\x76\x56");
    EXPECT_EQ(run("velmo-dis", (dir / "cut.exf").string()), 0);
    EXPECT_EQ(read("out"),
              "; entry 0x000000\n000000: f4\t.byte 0xf4\n000001: 76 56\tmov (0x56,a1),a2\n");
}

} // namespace
