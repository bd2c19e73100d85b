#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class SymbolTable;

// Turns MN10200 machine code into the assembler's syntax.
class Disassembler {
public:
    // Decodes the instruction at bytes[0] (at most `available` bytes readable), placed at
    // `address`. Writes its text and returns its length; an undefined or cut-off instruction
    // is one byte shown as ".byte 0xNN". Branch and jump targets are shown by label when
    // `symbols` has one.
    static std::size_t decode(const uint8_t* bytes, std::size_t available, uint32_t address,
                              std::string* text, const SymbolTable* symbols = nullptr);

    // One listing line: "AAAAAA: BB BB<TAB>text"; returns the length consumed.
    static std::size_t line(const uint8_t* bytes, std::size_t available, uint32_t address,
                            std::string* out, const SymbolTable* symbols = nullptr);

    // Listing of a whole image, one line per instruction, each ending in '\n'; with symbols,
    // a "label:" line before each instruction that a label names.
    static std::string listing(const uint8_t* bytes, std::size_t size, uint32_t address,
                               const SymbolTable* symbols = nullptr);
};
