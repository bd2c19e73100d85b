// Machine code for the disassembler: three bytes of address (little-endian, 24 bits), then the
// code. Every instruction it decodes must assemble back to the same bytes at its own address.
#include "isa/disassembler.h"
#include "isa/assembler.h"
#include "support.h"

#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const uint32_t base = data[0] | data[1] << 8 | data[2] << 16;
    // An exact-size copy, so a read past the end is caught.
    const std::vector<uint8_t> code(data + 3, data + size);

    std::size_t lines = 0;
    std::size_t at = 0;
    while (at < code.size()) {
        const uint32_t address = (base + static_cast<uint32_t>(at)) & 0xFFFFFF;
        std::string text;
        const std::size_t length =
            Disassembler::decode(code.data() + at, code.size() - at, address, &text);
        fuzz::require(length >= 1 && length <= code.size() - at, "a length within the input");

        char where[16];
        std::snprintf(where, sizeof where, "0x%06x", address);
        Assembler as;
        const bool ok = as.assembleText(std::string(" .org ") + where + "\n " + text + "\n");
        const std::vector<uint8_t> bytes(code.begin() + static_cast<std::ptrdiff_t>(at),
                                         code.begin() + static_cast<std::ptrdiff_t>(at + length));
        if (!ok || as.image() != bytes || as.origin() != address) {
            std::string got;
            for (const uint8_t b : as.image()) {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02x", b);
                got += hex;
            }
            fuzz::fail(std::string("at ") + where + " '" + text + "' assembles to" + got +
                       (ok ? "" : " (" + as.errors().front() + ")"));
        }
        at += length;
        ++lines;
    }

    // The listing walks the same instructions, one line each.
    const std::string listing = Disassembler::listing(code.data(), code.size(), base);
    std::size_t newlines = 0;
    for (const char c : listing) {
        newlines += c == '\n';
    }
    fuzz::require(newlines == lines, "one listing line per decoded instruction");
    return 0;
}
