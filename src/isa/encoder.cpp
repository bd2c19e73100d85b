/*
 * Picks a row of isa::encodings for a mnemonic with its operands and turns the two into bytes.
 * select() puts the mnemonic's rows through shapesMatch(), fieldsFit() and valueFits(), in that
 * order, and prefers the shortest survivor that minLength allows. encode() reruns the last two on
 * the chosen row to get the opcode byte and the field bits, so it needs the operands and address
 * that select() saw. Nothing is stored between calls.
 */
#include "isa/encoder.h"

#include <algorithm>
#include <cstdio>

using isa::Arg;
using isa::Encoding;
using isa::Shape;

namespace {

Arg argAt(const Encoding& e, std::size_t k) {
    return k == 0 ? e.src : e.dst;
}

// An operand kind as a reader writes it; the widths of one kind read alike.
const char* formName(Arg a) {
    switch (a) {
    case Arg::None:
        return "";
    case Arg::Dm:
        return "Dm";
    case Arg::Dn:
        return "Dn";
    case Arg::Am:
        return "Am";
    case Arg::An:
        return "An";
    case Arg::Psw:
        return "psw";
    case Arg::Mdr:
        return "mdr";
    case Arg::IndAn:
        return "(An)";
    case Arg::IdxDiAn:
        return "(Di,An)";
    case Arg::Disp8An:
    case Arg::Disp16An:
    case Arg::Disp24An:
        return "(d,An)";
    case Arg::Abs16:
    case Arg::Abs24:
        return "(abs)";
    case Arg::Rel8:
    case Arg::Rel16:
    case Arg::Rel24:
        return "label";
    default:
        return "imm";
    }
}

} // namespace

bool Encoder::isMnemonic(std::string_view mnemonic) {
    for (const Encoding& e : isa::encodings) {
        // Page rows only mark prefix bytes and carry an empty mnemonic, so the searches by name
        // skip them.
        if (e.op != isa::Op::Page && mnemonic == e.mnemonic) {
            return true;
        }
    }
    return false;
}

std::string Encoder::forms(std::string_view mnemonic) {
    std::vector<std::string> seen;
    for (const Encoding& e : isa::encodings) {
        if (e.op == isa::Op::Page || mnemonic != e.mnemonic) {
            continue;
        }
        std::string form = formName(e.src);
        if (e.dst != Arg::None) {
            form += std::string(",") + formName(e.dst);
        }
        // Rows that differ only in field width give the same text, so "mov" lists `(d,An),Dm` once
        // for its 8-, 16- and 24-bit rows.
        if (std::find(seen.begin(), seen.end(), form) == seen.end()) {
            seen.push_back(form);
        }
    }
    // Appended piece by piece: GCC 12 at -O3 sees a false overlap in "'" + std::string(...).
    std::string out;
    out.append("'").append(mnemonic).append("' takes ");
    for (std::size_t k = 0; k < seen.size(); ++k) {
        out.append(k ? ", " : "");
        if (seen[k].empty()) {
            out.append("no operands");
        } else {
            out.append("`").append(seen[k]).append("`");
        }
    }
    return out;
}

bool Encoder::shapesMatch(const Encoding& e, const std::vector<Operand>& ops, bool indAsDisp) {
    const std::size_t wanted = (e.src != Arg::None) + (e.dst != Arg::None);
    if (ops.size() != wanted) {
        return false;
    }
    for (std::size_t k = 0; k < ops.size(); ++k) {
        // Shapes ignore field width, and branch targets count as immediates; valueFits() deals
        // with the widths later.
        const Shape want = isa::shapeOf(argAt(e, k));
        // (An) holds displacement 0: its value is 0 and its register is the base.
        const bool widened = indAsDisp && ops[k].shape == Shape::Ind && want == Shape::Disp;
        if (want != ops[k].shape && !widened) {
            return false;
        }
    }
    return true;
}

// Places the register numbers into the opcode byte; false when the row's n = m rule fails.
bool Encoder::fieldsFit(const Encoding& e, const std::vector<Operand>& ops, uint8_t* opcode) {
    int m = -1, n = -1, i = -1;
    for (std::size_t k = 0; k < ops.size(); ++k) {
        switch (argAt(e, k)) {
        case Arg::Dm:
        case Arg::Am:
            m = static_cast<int>(ops[k].reg);
            break;
        case Arg::Dn:
        case Arg::An:
        case Arg::IndAn:
        case Arg::Disp8An:
        case Arg::Disp16An:
        case Arg::Disp24An:
            n = static_cast<int>(ops[k].reg);
            break;
        case Arg::IdxDiAn:
            n = static_cast<int>(ops[k].reg);
            i = static_cast<int>(ops[k].index);
            break;
        default:
            break;
        }
    }
    // Moving 5 to d1 on the 0x80 row supplies only m = 1, so n becomes 1 and the opcode is 0x80 |
    // 1 | 1 << 2 = 0x85. The SubSelf row gets both registers from the text and rejects differing
    // ones, leaving them to the general "sub" row.
    if (e.nEqualsM && n < 0) {
        n = m; // the immediate form repeats the register in both fields
    }
    if (e.nEqualsM && n != m) {
        return false;
    }
    uint8_t byte = e.bits;
    if (m >= 0) {
        byte |= static_cast<uint8_t>(m);
    }
    if (n >= 0) {
        byte |= static_cast<uint8_t>(n << 2);
    }
    if (i >= 0) {
        byte |= static_cast<uint8_t>(i << 4);
    }
    // A register must not land on bits the row fixes.
    if ((byte & e.mask) != e.bits) {
        // Register number 4 on the row with bits 0xD0 and mask 0xFC, for example, would give 0xD4,
        // the opcode of another row.
        return false;
    }
    *opcode = byte;
    return true;
}

bool Encoder::valueFits(const Encoding& e, const std::vector<Operand>& ops, uint32_t address,
                        uint32_t* raw) {
    *raw = 0;
    // The first operand with a field settles the result, as no row has two. Without a field the
    // answer is true and *raw stays 0.
    for (std::size_t k = 0; k < ops.size(); ++k) {
        const Arg a = argAt(e, k);
        if (isa::fieldBytes(a) == 0) {
            continue;
        }
        if (ops[k].width != 0 && ops[k].width != 8 * isa::fieldBytes(a)) {
            return false;
        }
        // Until then any width passes, so select() can start from the shortest row.
        if (!ops[k].known) {
            return true; // sized again once the value is known
        }
        // Branches count from the end of the instruction, so the base depends on the length of the
        // row being tried.
        return isa::fits(a, ops[k].value, address + e.length, raw);
    }
    return true;
}

const Encoding* Encoder::select(std::string_view mnemonic, const std::vector<Operand>& ops,
                                uint32_t address, unsigned minLength, std::string* error) {
    const Encoding* best = nullptr;
    const Encoding* widest = nullptr;
    bool anyMnemonic = false, anyShape = false;
    // (An) stands for (0,An) only in the forms that have no (An) encoding.
    const bool anyInd =
        std::any_of(ops.begin(), ops.end(), [](const Operand& o) { return o.shape == Shape::Ind; });
    // The second round runs only if no row matched by shape and registers. "movx d0,(a0)" needs
    // it: movx has no (An) row, so the operand becomes displacement 0 and takes the three-byte
    // row.
    for (const bool indAsDisp : {false, true}) {
        if (indAsDisp && (anyShape || !anyInd)) {
            break;
        }
        for (const Encoding& e : isa::encodings) {
            if (e.op == isa::Op::Page || mnemonic != e.mnemonic) {
                continue;
            }
            anyMnemonic = true;
            uint8_t opcode = 0;
            if (!shapesMatch(e, ops, indAsDisp) || !fieldsFit(e, ops, &opcode)) {
                continue;
            }
            anyShape = true;
            uint32_t raw = 0;
            if (!valueFits(e, ops, address, &raw)) {
                continue;
            }
            // Tracked before the minLength test, so that a fitting row is at hand even if that
            // test drops them all.
            if (!widest || e.length > widest->length) {
                widest = &e;
            }
            if (e.length < minLength) {
                continue;
            }
            // The strict comparison keeps the earlier row on a tie: "sub d1,d1" stays with
            // SubSelf, which precedes the general row.
            if (!best || e.length < best->length) {
                best = &e;
            }
        }
    }
    if (!best && widest) {
        best = widest; // cannot shrink below an earlier pass's choice, never needed to grow
    }
    if (best) {
        return best;
    }
    // The flags tell how far the search got. The range message also covers a forced width that no
    // matching row offers. The disassembler passes null here.
    if (error) {
        if (!anyMnemonic) {
            *error = "unknown instruction '" + std::string(mnemonic) + "'";
        } else if (!anyShape) {
            *error = "wrong operands for '" + std::string(mnemonic) + "': " + forms(mnemonic);
        } else {
            *error = "value out of range for '" + std::string(mnemonic) + "'";
        }
    }
    return nullptr;
}

std::vector<uint8_t> Encoder::encode(const Encoding& e, const std::vector<Operand>& ops,
                                     uint32_t address) {
    std::vector<uint8_t> bytes;
    uint8_t opcode = 0;
    // The result can be ignored because select() has already accepted this row for these operands.
    fieldsFit(e, ops, &opcode);
    if (e.page != 0) {
        bytes.push_back(e.page);
    }
    bytes.push_back(opcode);
    uint32_t raw = 0;
    valueFits(e, ops, address, &raw);
    // Low byte first, as readField() expects: "mov 0x1234,a1" comes out as DD 34 12.
    for (unsigned k = 0; k < isa::fieldBytes(e); ++k) {
        bytes.push_back(static_cast<uint8_t>(raw >> (8 * k)));
    }
    return bytes;
}
