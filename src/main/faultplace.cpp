/*
 * Builds the one-line description of a faulting instruction from a pc that already lies past it. A
 * forward decode from a nearby label is tried first, because it follows real instruction
 * boundaries; the backward search runs only if that leaves no text. Whichever start is found
 * supplies both the address and its label.
 */
#include "main/faultplace.h"

#include "isa/disassembler.h"
#include "isa/symboltable.h"
#include "memory/memory.h"

#include <cstdio>
#include <optional>

namespace {

constexpr uint32_t longestInstruction = 7;
constexpr uint32_t routineLimit = 0x1000; // a label further back than this is not the routine's

// Looks up pc - 1, since a label exactly at pc belongs to the code after the fault. The "+0x4" of
// "label+0x4" is cut off to get the label's own address.
std::optional<uint32_t> nearestLabel(const SymbolTable* symbols, uint32_t pc) {
    if (symbols == nullptr || pc == 0) {
        return std::nullopt;
    }
    const std::string near = symbols->describe(pc - 1, routineLimit);
    if (near.empty()) {
        return std::nullopt;
    }
    return symbols->address(near.substr(0, near.find('+')));
}

} // namespace

std::string FaultPlace::describe(const Memory& memory, uint32_t pc, bool undefined,
                                 const std::string& thread, const SymbolTable* symbols) {
    const unsigned char* ram = memory.data();
    uint32_t start = pc;
    std::string text;
    // With labels: decode forward from the nearest label; the instruction that ends at pc is
    // the one.
    const std::optional<uint32_t> from = nearestLabel(symbols, pc);
    for (uint32_t a = from.value_or(pc); a < pc && pc <= Memory::size;) {
        std::string decoded;
        const std::size_t length =
            Disassembler::decode(ram + a, Memory::size - a, a, &decoded, symbols);
        // If decoding steps over pc without ending on it, the label did not lead to this
        // instruction and text stays empty.
        if (a + length == pc && (!undefined || decoded.rfind(".byte", 0) == 0)) {
            start = a;
            text = decoded;
        }
        a += static_cast<uint32_t>(length);
    }
    for (uint32_t back = 1;
         text.empty() && back <= longestInstruction && back <= pc && pc <= Memory::size; ++back) {
        const uint32_t s = pc - back;
        std::string decoded;
        const std::size_t length =
            Disassembler::decode(ram + s, Memory::size - s, s, &decoded, symbols);
        const bool isByte = decoded.rfind(".byte", 0) == 0;
        // An undefined byte need not end at pc, as more bytes may have been read after it. Other
        // faults need an exact end and a parenthesis, the mark of a memory operand.
        if (undefined ? isByte
                      : (!isByte && s + length == pc && decoded.find('(') != std::string::npos)) {
            start = s;
            text = decoded;
            if (undefined && back > 1) {
                // The undefined opcode and what was read after it.
                text = ".byte";
                for (uint32_t a = s; a < pc; ++a) {
                    char byte[8];
                    std::snprintf(byte, sizeof byte, "%s0x%02x", a == s ? " " : ", ", ram[a]);
                    text += byte;
                }
            }
            break;
        }
    }
    char address[16];
    std::snprintf(address, sizeof address, "0x%06x", static_cast<unsigned>(start));
    std::string out = std::string("in ") + thread + " at " + address;
    if (symbols != nullptr) {
        const std::string label = symbols->describe(start);
        if (!label.empty()) {
            out += std::string(" (") + label + ")";
        }
    }
    // When nothing matched, the address shown is pc itself.
    return out + ": " + (text.empty() ? "(not found before pc)" : text);
}
