#pragma once

#include <cstdint>
#include <string>

class Memory;
class SymbolTable;

// Where a fault happened, for the fault report: the thread, the address and disassembly of the
// faulting instruction and its label. A fault leaves pc after the faulting instruction, so the
// instruction is found by decoding: forward from the nearest label when there are symbols
// (exact when the label starts code), else backwards, the nearest start whose instruction ends
// at pc (for an undefined instruction, the nearest undefined byte; for a bad access, the
// nearest instruction that accesses memory), which a preceding operand can mislead.
class FaultPlace {
public:
    // "in main at 0x008004 (bad): mov d0,(a0)"; symbols may be null.
    static std::string describe(const Memory& memory, uint32_t pc, bool undefined,
                                const std::string& thread, const SymbolTable* symbols);
};
