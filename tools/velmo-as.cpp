// velmo-as: assembles MN10200 source into an .exf executable or a raw image.
#include "isa/assembler.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{"MN10200 assembler: source to .exf (or raw bytes with --raw)"};
    std::string input, output, entry = "start";
    bool raw = false;
    app.add_option("-o", output, "output file (default: FILE with .exf or .bin)");
    app.add_flag("--raw", raw, "write the bytes from the first .org on, no header");
    app.add_option("--entry", entry, "label of the entry point (default: start)");
    app.add_option("FILE", input, "assembly source")->required();
    app.set_version_flag("--version", "velmo-as " VELMO_VERSION, "print the version");
    CLI11_PARSE(app, argc, argv);

    Assembler as;
    std::vector<uint8_t> bytes;
    bool ok = as.assembleFile(input);
    if (ok && !raw) {
        ok = as.exf(entry, &bytes);
    }
    if (!ok) {
        for (const auto& e : as.errors()) {
            // Messages without a position (the entry label) name the file alone.
            std::cerr << (e.rfind(input, 0) == 0 ? e : input + ": " + e) << '\n';
        }
        return 1;
    }
    if (raw) {
        bytes = as.image();
    }
    if (output.empty()) {
        const auto dot = input.rfind('.');
        const auto slash = input.rfind('/');
        const std::string stem =
            dot != std::string::npos && (slash == std::string::npos || dot > slash)
                ? input.substr(0, dot)
                : input;
        output = stem + (raw ? ".bin" : ".exf");
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << output << ": cannot write file\n";
        std::remove(output.c_str());
        return 1;
    }
    return 0;
}
