// velmo-romgen ROMDIR OUTPUT: reads ROMDIR/mmp/*.txt and ROMDIR/gaiji/*.txt, checks them
// against the device's ROM map and writes the C++ source of the built-in ROM data.
#include "romgenerror.h"
#include "romlayout.h"
#include "rompacker.h"
#include "textpicture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

// Exits with 0 only when the output has been written; wrong usage, a fault in the pictures, an
// unreadable folder or a failed write gives 1 and a message on stderr.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: velmo-romgen ROMDIR OUTPUT\n";
        return 1;
    }
    namespace fs = std::filesystem;
    try {
        std::vector<fs::path> files;
        for (const char* folder : {"mmp", "gaiji"}) {
            for (const auto& entry : fs::directory_iterator(fs::path(argv[1]) / folder)) {
                if (entry.is_regular_file() && entry.path().extension() == ".txt") {
                    files.push_back(entry.path());
                }
            }
        }
        // Directory iteration has no defined order; sorting gives the parser and packer the same
        // sequence on every run.
        std::sort(files.begin(), files.end());
        std::vector<TextPicture> pictures;
        for (const auto& file : files) {
            pictures.push_back(TextPicture::parseFile(file.string()));
        }
        // Checking and packing finish before the output is opened, so a fault reported there
        // leaves an existing OUTPUT file untouched.
        RomLayout::check(pictures, argv[1]);
        const auto romdata = RomPacker::packImages(pictures);
        const auto gaijidata = RomPacker::packGaiji(pictures);
        std::ofstream out(argv[2], std::ios::trunc);
        RomPacker::writeSource(out, romdata, gaijidata);
        // Also catches a file that could not be opened, since the stream has been in a failed
        // state since then.
        if (!out.flush()) {
            std::cerr << argv[2] << ": cannot write\n";
            return 1;
        }
    } catch (const RomGenError& error) {
        std::cerr << error.what() << '\n';
        return 1;
    } catch (const fs::filesystem_error& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
