/*
 * Turns machine code back into assembler text, one instruction at a time. The listing loop hands
 * the remaining bytes to line(), which gets text and length from decode() and puts the address and
 * raw bytes in front; the length moves the loop on. Decoding finds the opcode's row in
 * isa::encodings, rebuilds the operands and asks Encoder::select() which row the assembler would
 * pick for them, adding a width suffix when that is another row. No state is kept between calls.
 */
#include "isa/disassembler.h"

#include "isa/encoder.h"
#include "isa/isa.h"
#include "isa/symboltable.h"

#include <cstdio>
#include <vector>

using isa::Arg;
using isa::Encoding;

namespace {

// Writes the sign ahead of the magnitude, so -2 becomes "-0x2" and not a 64-bit two's complement
// pattern.
std::string hex(int64_t v) {
    char buf[32];
    if (v < 0) {
        std::snprintf(buf, sizeof buf, "-0x%llx", static_cast<unsigned long long>(-v));
    } else {
        std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    }
    return buf;
}

std::string target(int64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%06llx", static_cast<unsigned long long>(v));
    return buf;
}

std::string reg(char file, unsigned k) {
    return std::string(1, file) + static_cast<char>('0' + k);
}

} // namespace

std::size_t Disassembler::decode(const uint8_t* bytes, std::size_t available, uint32_t address,
                                 std::string* text, const SymbolTable* symbols) {
    // Consumes a single byte, so a listing resumes at the very next one: F0 10 has no row on page
    // F0 and gives ".byte 0xf0", after which 10 decodes by itself as "movb d0,(a0)".
    auto undefined = [&]() -> std::size_t {
        char buf[16];
        std::snprintf(buf, sizeof buf, ".byte 0x%02x", available ? bytes[0] : 0);
        *text = buf;
        return 1;
    };
    if (available == 0) {
        return undefined();
    }
    int row = isa::findEncoding(0, bytes[0]);
    std::size_t opIndex = 0;
    if (isa::isPage(bytes[0])) {
        if (available < 2) {
            return undefined();
        }
        row = isa::findEncoding(bytes[0], bytes[1]);
        opIndex = 1;
    }
    if (row < 0) {
        return undefined();
    }
    const Encoding& e = isa::encodings[row];
    // Must come before readField(), which reads the field bytes without a bound of its own.
    if (available < e.length) {
        return undefined();
    }
    const uint8_t op = bytes[opIndex];
    const uint32_t raw = isa::readField(bytes + opIndex + 1, isa::fieldBytes(e));
    const uint32_t next = address + e.length;
    const unsigned m = isa::fieldM(op), n = isa::fieldN(op), i = isa::fieldI(op);

    std::vector<Operand> ops;
    std::string out = e.mnemonic;
    // 2 means that no operand has a field: a row has at most two operands, so the test against
    // ops.size() below then fails.
    std::size_t fieldOperand = 2;
    for (Arg a : {e.src, e.dst}) {
        if (a == Arg::None) {
            continue;
        }
        // The operand in the form select() takes and its text are built side by side; a '%' in the
        // text marks where a width suffix would go.
        Operand o;
        o.shape = isa::shapeOf(a);
        std::string t;
        const int64_t v = isa::fieldValue(a, raw, next);
        switch (a) {
        case Arg::Dm:
            o.reg = m;
            t = reg('d', m);
            break;
        case Arg::Dn:
            o.reg = n;
            t = reg('d', n);
            break;
        case Arg::Am:
            o.reg = m;
            t = reg('a', m);
            break;
        case Arg::An:
            o.reg = n;
            t = reg('a', n);
            break;
        case Arg::Psw:
            t = "psw";
            break;
        case Arg::Mdr:
            t = "mdr";
            break;
        case Arg::IndAn:
            o.reg = n;
            t = "(" + reg('a', n) + ")";
            break;
        case Arg::IdxDiAn:
            o.reg = n;
            o.index = i;
            t = "(" + reg('d', i) + "," + reg('a', n) + ")";
            break;
        case Arg::Disp8An:
        case Arg::Disp16An:
        case Arg::Disp24An:
            o.reg = n;
            o.value = v;
            t = "(" + hex(v) + "%," + reg('a', n) + ")";
            break;
        case Arg::Abs16:
        case Arg::Abs24:
            o.value = v;
            t = "(" + hex(v) + "%)";
            break;
        case Arg::Rel8:
        case Arg::Rel16:
        case Arg::Rel24:
            o.value = v;
            t = symbols ? symbols->describe(static_cast<uint32_t>(v) & 0xFFFFFF) : std::string();
            t = (t.empty() ? target(v) : t) + "%";
            break;
        default:
            o.value = v;
            t = hex(v) + "%";
            break;
        }
        // Runs before the push, while ops.size() is still this operand's index.
        if (isa::fieldBytes(a) != 0) {
            fieldOperand = ops.size();
        }
        ops.push_back(o);
        out += ops.size() == 1 ? " " : ",";
        out += t;
    }
    // Mark the field's width where the assembler would otherwise pick a shorter encoding.
    std::string suffix;
    if (fieldOperand < ops.size()) {
        // Comparing addresses is enough, since select() returns a pointer into the same table. F8
        // 05 00 moves 5 to d0 in three bytes, but select() picks the two-byte row, so the text
        // becomes "mov 0x5:16,d0".
        const Encoding* chosen = Encoder::select(e.mnemonic, ops, address, 0, nullptr);
        if (chosen != &e) {
            const Arg fieldArg = isa::fieldBytes(e.src) ? e.src : e.dst;
            suffix = ":" + std::to_string(isa::fieldBytes(fieldArg) * 8);
        }
    }
    const auto mark = out.find('%');
    if (mark != std::string::npos) {
        out.replace(mark, 1, suffix);
    }
    *text = out;
    return e.length;
}

// Replaces *out instead of appending to it, which lets listing() reuse one string.
std::size_t Disassembler::line(const uint8_t* bytes, std::size_t available, uint32_t address,
                               std::string* out, const SymbolTable* symbols) {
    std::string text;
    const std::size_t len = decode(bytes, available, address, &text, symbols);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06x:", address);
    *out = buf;
    for (std::size_t k = 0; k < len; ++k) {
        std::snprintf(buf, sizeof buf, " %02x", bytes[k]);
        *out += buf;
    }
    *out += '\t';
    *out += text;
    return len;
}

std::string Disassembler::listing(const uint8_t* bytes, std::size_t size, uint32_t address,
                                  const SymbolTable* symbols) {
    std::string all, one;
    std::size_t at = 0;
    // Each call consumes at least one byte and never more than remain, so the loop ends exactly at
    // size. Labels are looked up at instruction starts only; one that points inside an instruction
    // gets no line.
    while (at < size) {
        const auto here = static_cast<uint32_t>(address + at);
        if (symbols) {
            for (const auto& label : symbols->labelsAt(here & 0xFFFFFF)) {
                all += label + ":\n";
            }
        }
        at += line(bytes + at, size - at, here, &one, symbols);
        all += one;
        all += '\n';
    }
    return all;
}
