// Machine code for the disassembler: three bytes of address (little-endian, 24 bits), then the
// code. Every instruction it decodes must assemble back to the same bytes at its own address.
#include "isa/disassembler.h"
#include "isa/assembler.h"
#include "support.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Decoded {
    uint32_t address;
    std::size_t at, length;
    std::string text;
};

std::string org(uint32_t address) {
    char buf[24];
    std::snprintf(buf, sizeof buf, " .org 0x%06x\n ", address);
    return buf;
}

// Assembles one instruction alone and stops with a message unless it gives its bytes back.
void checkAlone(const Decoded& d, const std::vector<uint8_t>& code) {
    Assembler as;
    const bool ok = as.assembleText(org(d.address) + d.text + "\n");
    const std::vector<uint8_t> bytes(code.begin() + static_cast<std::ptrdiff_t>(d.at),
                                     code.begin() + static_cast<std::ptrdiff_t>(d.at + d.length));
    if (ok && as.image() == bytes && as.origin() == d.address) {
        return;
    }
    std::string got;
    for (const uint8_t b : as.image()) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", b);
        got += hex;
    }
    char where[16];
    std::snprintf(where, sizeof where, "0x%06x", d.address);
    fuzz::fail(std::string("at ") + where + " '" + d.text + "' assembles to" + got +
               (ok ? "" : " (" + as.errors().front() + ")"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const uint32_t base = data[0] | data[1] << 8 | data[2] << 16;
    // An exact-size copy, so a read past the end is caught.
    const std::vector<uint8_t> code(data + 3, data + size);

    std::vector<Decoded> decoded;
    for (std::size_t at = 0; at < code.size();) {
        Decoded d{(base + static_cast<uint32_t>(at)) & 0xFFFFFF, at, 0, {}};
        d.length = Disassembler::decode(code.data() + at, code.size() - at, d.address, &d.text);
        fuzz::require(d.length >= 1 && d.length <= code.size() - at, "a length within the input");
        at += d.length;
        decoded.push_back(std::move(d));
    }

    // All at once, each at its address (quick); one by one only to name the one that fails,
    // or where the addresses wrap past 0xffffff and one image cannot hold them.
    std::string source;
    for (const Decoded& d : decoded) {
        source += org(d.address) + d.text + "\n";
    }
    Assembler as;
    const bool wraps = !decoded.empty() && decoded.back().address < base;
    if (wraps || !as.assembleText(source) || as.image() != code || as.origin() != base) {
        for (const Decoded& d : decoded) {
            checkAlone(d, code);
        }
        fuzz::require(wraps || code.empty(), "instructions that assemble back alone do together");
    }

    // The listing walks the same instructions, one line each.
    const std::string listing = Disassembler::listing(code.data(), code.size(), base);
    std::size_t newlines = 0;
    for (const char c : listing) {
        newlines += c == '\n';
    }
    fuzz::require(newlines == decoded.size(), "one listing line per decoded instruction");
    return 0;
}
