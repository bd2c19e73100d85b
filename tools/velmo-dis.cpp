// velmo-dis: lists MN10200 machine code from an .exf executable or a raw image.
#include "isa/disassembler.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace {

constexpr std::size_t exfHeader = 16;
constexpr std::size_t maxFile = 16u << 20; // far beyond device memory

uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"MN10200 disassembler for .exf executables and raw images"};
    std::string input;
    bool raw = false;
    uint32_t org = 0;
    app.add_flag("--raw", raw, "the file is raw bytes, not an .exf");
    app.add_option("--org", org, "address of the first byte of a raw file (default 0)")
        ->check(CLI::Range(0u, 0xFFFFFFFFu));
    app.add_option("FILE", input, "file to disassemble")->required();
    app.set_version_flag("--version", "velmo-dis " VELMO_VERSION, "print the version");
    CLI11_PARSE(app, argc, argv);

    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << input << ": cannot open file\n";
        return 1;
    }
    std::vector<uint8_t> bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (bytes.size() > maxFile) {
            std::cerr << input << ": file too large\n";
            return 1;
        }
    }
    std::size_t start = 0;
    if (!raw) {
        if (bytes.empty()) {
            std::cerr << input << ": empty file, not an .exf\n";
            return 1;
        }
        if (bytes.size() < exfHeader) {
            std::cerr << input << ": truncated .exf header (" << bytes.size() << " of " << exfHeader
                      << " bytes)\n";
            return 1;
        }
        org = le32(bytes, 0);
        std::printf("; entry 0x%06x\n", le32(bytes, 4));
        start = exfHeader;
    }
    const std::string text = Disassembler::listing(bytes.data() + start, bytes.size() - start, org);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
