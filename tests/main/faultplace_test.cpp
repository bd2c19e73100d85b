// The place of a fault in its report: the instruction before pc that made it.
#include "main/faultplace.h"

#include "isa/symboltable.h"
#include "support/machinefixture.h"

#include <gtest/gtest.h>

namespace {

class FaultPlaceTest : public MachineFixture {};

TEST_F(FaultPlaceTest, TheInstructionEndingAtPcThatCouldHaveFaulted) {
    struct Case {
        const char* code; // at 0x8000; the fault's pc is where "after" is
        bool undefined;
        const char* expected;
    };
    const Case cases[] = {
        {"nop\n .byte 0xff\nafter:", true, "in main at 0x008001: .byte 0xff"},
        {"nop\n .byte 0xf7, 0xe0\nafter:", true, "in main at 0x008001: .byte 0xf7, 0xe0"},
        {"mov 0x9001,a0\n mov d0,(a0)\nafter:", false, "in main at 0x008003: mov d0,(a0)"},
        {"nop\nafter:", false, "in main at 0x008001: (not found before pc)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Assembler as;
        ASSERT_TRUE(as.assembleText(std::string(".org 0x8000\n") + c.code));
        std::memcpy(ram() + org, as.image().data(), as.image().size());
        const uint32_t after = org + static_cast<uint32_t>(as.image().size());
        EXPECT_EQ(FaultPlace::describe(taviko->getMemory(), after, c.undefined, "main", nullptr),
                  c.expected);
    }
}

TEST_F(FaultPlaceTest, WithLabelsTheInstructionIsFoundByDecodingFromTheLabel) {
    // Backwards, the operand bytes of movx would pass for a shorter store.
    const std::size_t size = load("start: mov 0x9001,a0\n movx d0,(0x10,a0)\n .byte 0xff");
    SymbolTable symbols;
    symbols.add("start", org);
    const auto end = static_cast<uint32_t>(org + size);
    EXPECT_EQ(FaultPlace::describe(taviko->getMemory(), end - 1, false, "main", &symbols),
              "in main at 0x008003 (start+0x3): movx d0,(0x10,a0)");
    EXPECT_EQ(FaultPlace::describe(taviko->getMemory(), end, true, "timer 3", &symbols),
              "in timer 3 at 0x008006 (start+0x6): .byte 0xff");
}

} // namespace
