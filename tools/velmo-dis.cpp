// velmo-dis: lists MN10200 machine code from an .exf executable or a raw image.
#include "isa/disassembler.h"
#include "isa/exfheader.h"
#include "isa/symboltable.h"

#include "toolcommandline.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace {

// 16 MiB, a bound on what is read into memory when the wrong file is named.
constexpr std::size_t maxFile = 16u << 20; // far beyond device memory
constexpr uint32_t memoryEnd = ExfHeader::memoryEnd;

} // namespace

// Labels are loaded first because both the entry line and the listing use them. The file is then
// read whole, and unless --raw is given its header supplies the address and is checked before
// anything is printed.
int main(int argc, char** argv) {
    CLI::App app{"MN10200 disassembler for .exf executables and raw images"};
    std::string input, symbolFile;
    bool raw = false;
    uint32_t org = 0;
    app.add_flag("--raw", raw, "the file is raw bytes, not an .exf");
    app.add_option("--org", org, "address of the first byte of a raw file (default 0)")
        ->check(CLI::Range(0u, 0xFFFFFFFFu));
    app.add_option("--symbols", symbolFile,
                   "labels to show (default: FILE with .sym, when there is one)");
    app.add_option("FILE", input, "file to disassemble")->required();
    if (const auto status = parseToolCommandLine(app, "velmo-dis", argc, argv)) {
        return *status;
    }

    SymbolTable symbols;
    std::string error;
    if (!symbolFile.empty()) {
        // A symbol file asked for by name must be readable, otherwise the run ends; one found
        // beside the input only causes a warning.
        if (!symbols.read(symbolFile, &error)) {
            std::cerr << error << '\n';
            return 1;
        }
    } else {
        const auto dot = input.rfind('.');
        const auto slash = input.rfind('/');
        // "prog.exf" gives "prog.sym". If the input is itself a .sym file the two names are equal,
        // and it is not read as its own labels.
        const std::string beside =
            (dot != std::string::npos && (slash == std::string::npos || dot > slash)
                 ? input.substr(0, dot)
                 : input) +
            ".sym";
        // With an error code the test for a regular file returns false on failure instead of
        // throwing.
        std::error_code ec;
        // A symbol file found by name only helps: a bad one is reported and left aside.
        if (beside != input && std::filesystem::is_regular_file(beside, ec) &&
            !symbols.read(beside, &error)) {
            std::cerr << "velmo-dis: warning: " << error << " (labels not shown)\n";
            // Drops labels taken in before the bad line, so that the listing shows none rather
            // than some.
            symbols = SymbolTable();
        }
    }

    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << input << ": cannot open file\n";
        return 1;
    }
    std::vector<uint8_t> bytes;
    char buffer[65536];
    // The last read usually comes up short and fails, yet its bytes count. A file of 70000 bytes
    // gives 65536, then a failed read with 4464, then one with 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        // Tested after each block, so at most one buffer more than the limit is ever held.
        if (bytes.size() > maxFile) {
            std::cerr << input << ": file too large\n";
            return 1;
        }
    }
    std::size_t start = 0;
    if (!raw) {
        // Only an .exf has to have content; an empty raw file goes on to an empty listing.
        if (bytes.empty()) {
            std::cerr << input << ": empty file, not an .exf\n";
            return 1;
        }
        const auto header = ExfHeader::read(bytes);
        if (!header) {
            std::cerr << input << ": truncated .exf header (" << bytes.size() << " of "
                      << ExfHeader::size << " bytes)\n";
            return 1;
        }
        // The header's load address replaces --org, which therefore counts only with --raw.
        org = header->loadAddress;
        const uint32_t entry = header->entry;
        // Looser than the loader: a listing helps with files the device would refuse.
        const uint64_t end = header->imageEnd(bytes.size());
        if (org >= memoryEnd || entry >= memoryEnd || end > memoryEnd) {
            std::fprintf(stderr,
                         "%s: not a plausible .exf: load address 0x%x, entry 0x%x, image end "
                         "0x%llx, but device memory is 0x000000-0x%06x (--raw reads any "
                         "file as bytes)\n",
                         input.c_str(), org, entry, static_cast<unsigned long long>(end),
                         memoryEnd - 1);
            return 1;
        }
        const std::string label = symbols.describe(entry);
        std::printf("; entry 0x%06x%s\n", entry, label.empty() ? "" : (" (" + label + ")").c_str());
        // Skips the header, so the first byte listed is the one at the load address. The header
        // was read in full, so start cannot exceed the size and the length below cannot go
        // negative.
        start = ExfHeader::size;
    }
    const std::string text = Disassembler::listing(bytes.data() + start, bytes.size() - start, org,
                                                   symbols.empty() ? nullptr : &symbols);
    // Written by length, so a percent sign or a zero byte in the text has no special effect.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
