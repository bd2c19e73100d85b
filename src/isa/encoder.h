#pragma once

#include "isa/isa.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One operand as source text writes it, already split into its shape.
struct Operand {
    isa::Shape shape = isa::Shape::None;
    unsigned reg = 0;   // register number; for (Di,An) and (d,An) the address register
    unsigned index = 0; // Di of (Di,An)
    int64_t value = 0;  // immediate, displacement, absolute address or branch target
    bool known = true;  // false while a forward reference has no value yet
    unsigned width = 0; // field width forced by ":8", ":16" or ":24"; 0 = the shortest
};

// Chooses the encoding for a mnemonic and its operands, and writes its bytes. Shared by the
// assembler and the disassembler, so both agree on which encoding a text stands for.
class Encoder {
public:
    // Shortest row of at least minLength bytes that holds the operands; null and a message
    // in *error when none does. (An) is taken for (0,An) where no row has an (An) form.
    static const isa::Encoding* select(std::string_view mnemonic, const std::vector<Operand>& ops,
                                       uint32_t address, unsigned minLength, std::string* error);

    // Bytes of `e` for the operands (which select() accepted).
    static std::vector<uint8_t> encode(const isa::Encoding& e, const std::vector<Operand>& ops,
                                       uint32_t address);

    static bool isMnemonic(std::string_view mnemonic);

    // The operand forms a mnemonic takes, for messages: "`Dm,Dn`, `(d,An),Dn`, ...".
    static std::string forms(std::string_view mnemonic);

private:
    static bool shapesMatch(const isa::Encoding& e, const std::vector<Operand>& ops,
                            bool indAsDisp);
    static bool fieldsFit(const isa::Encoding& e, const std::vector<Operand>& ops, uint8_t* opcode);
    static bool valueFits(const isa::Encoding& e, const std::vector<Operand>& ops, uint32_t address,
                          uint32_t* raw);
};
