// velmo-as: assembles MN10200 source into an .exf executable or a raw image.
#include "isa/assembler.h"
#include "isa/symboltable.h"

#include "toolcommandline.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

// Writes bytes to `path` ("-": standard output); a file left half-written is removed.
bool writeFile(const std::string& path, const std::string& bytes) {
    if (path == "-") {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::cout.flush();
        // Checked after the flush, since a write that only reached the buffer has not failed yet.
        if (!std::cout) {
            std::cerr << "velmo-as: cannot write to standard output\n";
            return false;
        }
        return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing writes out what is still buffered, so a full disk may show only here; the test has
    // to follow it.
    out.close();
    if (!out) {
        std::cerr << path << ": cannot write file\n";
        std::remove(path.c_str());
        return false;
    }
    return true;
}

// `path` without its extension (a dot in a directory name is not one).
std::string stem(const std::string& path) {
    // "src/prog.s" gives "src/prog", while "v1.2/prog" stays whole because its last dot comes
    // before the last slash.
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash)
               ? path.substr(0, dot)
               : path;
}

} // namespace

// Nothing is written until assembly, placement and header have all succeeded, so a source with
// errors leaves earlier output as it was. The output comes first, then the listing, then the
// labels; a failure ends the run with status 1 and keeps what was already written.
int main(int argc, char** argv) {
    CLI::App app{"MN10200 assembler: source to .exf (or raw bytes with --raw)"};
    std::string input, output, entry = "start", listing;
    bool raw = false, noSymbols = false;
    app.add_option("-o", output,
                   "output file (default: FILE with .exf or .bin; - for standard output)");
    app.add_flag("--raw", raw, "write the bytes from the first .org on, no header");
    app.add_option("--entry", entry, "label of the entry point (default: start)");
    app.add_option("-l", listing, "write a listing (address, bytes, source) to this file");
    app.add_flag("--no-symbols", noSymbols,
                 "do not write the labels beside the output (OUT with .sym)");
    app.add_option("FILE", input, "assembly source")->required();
    if (const auto status = parseToolCommandLine(app, "velmo-as", argc, argv)) {
        return *status;
    }

    Assembler as;
    std::vector<uint8_t> bytes;
    bool ok = as.assembleFile(input);
    if (ok) {
        // A raw image may lie anywhere in device memory. An .exf must start at loadLow or above
        // and end a header's size before the end of memory.
        ok = raw ? as.checkPlacement(0, Assembler::memoryEnd)
                 : as.checkPlacement(Assembler::loadLow,
                                     Assembler::memoryEnd - Assembler::exfHeaderSize);
    }
    // Only an .exf has an entry point, so with --raw the entry label is not looked at and need not
    // exist.
    if (ok && !raw) {
        ok = as.exf(entry, &bytes);
    }
    if (!ok) {
        for (const auto& d : as.diagnostics()) {
            std::cerr << d.render() << '\n';
        }
        return 1;
    }
    if (raw) {
        bytes = as.image();
    }
    if (output.empty()) {
        // "prog.s" becomes "prog.exf", or "prog.bin" with --raw.
        output = stem(input) + (raw ? ".bin" : ".exf");
    }
    if (!writeFile(output, std::string(bytes.begin(), bytes.end()))) {
        return 1;
    }
    if (!listing.empty() && !writeFile(listing, as.listing())) {
        return 1;
    }
    // Standard output has no place beside it for the labels.
    if (!noSymbols && output != "-") {
        SymbolTable symbols;
        for (const auto& [name, address] : as.labels()) {
            // Addresses are 24 bits wide: 0x1000010 is stored as 0x000010.
            symbols.add(name, address & 0xFFFFFF);
        }
        std::string error;
        // "out/prog.exf" puts its labels in "out/prog.sym", the name velmo-dis tries by itself.
        if (!symbols.write(stem(output) + ".sym", &error)) {
            std::cerr << error << '\n';
            return 1;
        }
    }
    return 0;
}
