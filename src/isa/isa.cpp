/*
 * Converts operand values to field bits and back: fits() serves encoding and refuses what the
 * field cannot hold, fieldValue() serves decoding. Both take the address after the instruction,
 * from which branch displacements count.
 */
#include "isa/isa.h"

namespace isa {

namespace {

bool inSigned(int64_t v, unsigned bits) {
    const int64_t half = int64_t{1} << (bits - 1);
    return v >= -half && v < half;
}

} // namespace

bool fits(Arg a, int64_t value, uint32_t next, uint32_t* raw) {
    if (a == Arg::Rel8 || a == Arg::Rel16 || a == Arg::Rel24) {
        if (value < -(int64_t{1} << 31) || value > 0xFFFFFFFFll) {
            return false;
        }
        // Branch targets wrap at 2^32 like pc itself.
        const int64_t d = static_cast<int32_t>(static_cast<uint32_t>(value) - next);
        const unsigned bits = 8 * fieldBytes(a);
        // Target 0x1000 with next 0x1002 gives d = -2, stored as 0xFE in an 8-bit field.
        if (!inSigned(d, bits)) {
            return false;
        }
        *raw = static_cast<uint32_t>(d) & ((1u << bits) - 1);
        return true;
    }
    // Everything else lands in a 24-bit register or address: negative values are accepted
    // down to -2^23 and taken modulo 2^24.
    if (value < -0x800000 || value > 0xFFFFFF) {
        return false;
    }
    const uint32_t v24 = static_cast<uint32_t>(value) & 0xFFFFFFu;
    switch (a) {
    case Arg::ImmS8:
        *raw = v24 & 0xFF;
        // The field must sign-extend back to the same 24 bits: 0xFFFFFE passes as 0xFE, while 0xFE
        // itself fails because it would read back as 0xFFFFFE.
        return sx8(*raw) == v24;
    case Arg::ImmS16:
        *raw = v24 & 0xFFFF;
        return sx16(*raw) == v24;
    case Arg::ImmU8:
        *raw = v24;
        // Tests value, not v24, so negative numbers are refused for zero-extended fields.
        return value >= 0 && value <= 0xFF;
    case Arg::ImmU16:
    case Arg::Abs16:
        *raw = v24;
        return value >= 0 && value <= 0xFFFF;
    case Arg::Abs24:
        *raw = v24;
        return value >= 0;
    case Arg::Imm24:
        *raw = v24;
        return true;
    case Arg::Disp8An:
    case Arg::Disp16An:
    case Arg::Disp24An: {
        // Displacements are signed; 0xFFFFFE written as a 24-bit value is -2.
        const int64_t s = signedBits(v24, 24);
        const unsigned bits = 8 * fieldBytes(a);
        *raw = static_cast<uint32_t>(s) & ((1u << bits) - 1);
        return inSigned(s, bits);
    }
    default:
        // Kinds without an operand field hold no value.
        return false;
    }
}

int64_t fieldValue(Arg a, uint32_t raw, uint32_t next) {
    switch (a) {
    case Arg::ImmS8:
    case Arg::Disp8An:
    case Arg::ImmS16:
    case Arg::Disp16An:
    case Arg::Disp24An:
        return signedBits(raw, 8 * fieldBytes(a));
    case Arg::Rel8:
    case Arg::Rel16:
    case Arg::Rel24:
        // Unsigned 32-bit addition, so the target wraps just as in fits().
        return next + sx32(raw, 8 * fieldBytes(a));
    default:
        return raw;
    }
}

} // namespace isa
