#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Turns MN10200 machine code into the assembler's syntax.
class Disassembler {
public:
    // Decodes the instruction at bytes[0] (at most `available` bytes readable), placed at
    // `address`. Writes its text and returns its length; an undefined or cut-off instruction
    // is one byte shown as ".byte 0xNN".
    static std::size_t decode(const uint8_t* bytes, std::size_t available, uint32_t address,
                              std::string* text);

    // One listing line: "AAAAAA: BB BB<TAB>text"; returns the length consumed.
    static std::size_t line(const uint8_t* bytes, std::size_t available, uint32_t address,
                            std::string* out);

    // Listing of a whole image, one line per instruction, each ending in '\n'.
    static std::string listing(const uint8_t* bytes, std::size_t size, uint32_t address);
};
