/*
 * Checks the register text and address that fault exceptions carry. A fault may be built with
 * registers, get them later or have none, and its text must outlive both the registers and the
 * throw. The last test catches faults through their base classes.
 */
#include "base/throwable.h"

#include "base/register.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FaultReport, WithoutRegistersSaysSo) {
    OddAccessException e(0x1001ul);
    EXPECT_STREQ(e.getRegisterString(), "unknown register value");
    EXPECT_EQ(e.getEffectiveAddress(), 0x1001ul);
}

TEST(FaultReport, CarriesACopyOfTheRegistersTakenAtTheFault) {
    Register r;
    r.d0 = 0x123456;
    UndefinedInstructionException e(r);
    r.d1 = 0xABCDEF; // the thread goes on (or is gone): the report keeps the fault's values
    const std::string text = e.getRegisterString();
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("d0:0x123456, d1:0x000000", 0), 0u);
    ASSERT_NE(e.getRegisters(), nullptr);
    EXPECT_EQ(e.getRegisters()->d1, 0u);
}

TEST(FaultReport, EachFaultKeepsItsOwnTextAfterItIsCopied) {
    Register r;
    r.pc = 0x4000;
    UndefinedInstructionException first(r);
    OddAccessException second(0x11);
    // Compares pointers, not characters: each exception must have its own text buffer.
    EXPECT_NE(first.getRegisterString(), second.getRegisterString());
    EXPECT_STREQ(second.getRegisterString(), "unknown register value");
    // Thrown, caught and kept beyond the scope of what raised it.
    UndefinedInstructionException kept = [] {
        Register gone;
        gone.pc = 0x5000;
        try {
            throw UndefinedInstructionException(gone);
        } catch (const UndefinedInstructionException& e) {
            // Returns a copy, which has to stand alone once the thrown object and the registers
            // are gone.
            return e;
        }
    }();
    EXPECT_NE(std::string(kept.getRegisterString()).find("pc:0x005000 \n"), std::string::npos);
    char own[Register::textSize];
    first.getRegisterString(own);
    EXPECT_NE(std::string(own).find("pc:0x004000 \n"), std::string::npos);
    // Attaching registers later (as the CPU does once its loop has handed them back).
    second.setRegisters(r);
    // Both now hold the same r, so the texts match by content, while the address given at
    // construction stays.
    EXPECT_STREQ(second.getRegisterString(), first.getRegisterString());
    EXPECT_EQ(second.getEffectiveAddress(), 0x11u);
}

TEST(FaultFamily, CaughtThroughTheirBases) {
    // Throws its argument with its own static type. Anything not derived from Throwable would
    // escape the lambda and fail the test.
    auto caught = [](auto thrown) {
        try {
            throw thrown;
        } catch (const Throwable&) {
            return true;
        }
    };
    EXPECT_TRUE(caught(MemoryBoundaryException()));
    EXPECT_TRUE(caught(ExfFileNotFoundException()));
    EXPECT_TRUE(caught(DirectoryConverterException()));
    try {
        throw OddAccessException(0x3);
    } catch (const TavikoException& e) {
        EXPECT_STREQ(e.getRegisterString(), "unknown register value");
    }
}

} // namespace
