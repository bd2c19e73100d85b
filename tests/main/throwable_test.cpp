/*
 * Checks the text a fault gives for its registers and the base types that catch it. A fault built
 * on a `Register` pointer formats those registers when asked, while one built from an address
 * alone returns a fixed text. Both write to one shared buffer unless the caller passes its own.
 */
#include "main/throwable.h"

#include "cpu/register.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FaultReport, WithoutRegistersSaysSo) {
    OddAccessException e(0x1001ul);
    EXPECT_STREQ(e.getRegisterString(), "unknown register value");
    EXPECT_EQ(e.getEffectiveAddress(), 0x1001ul);
}

TEST(FaultReport, CarriesTheLiveRegisters) {
    Register r;
    r.d0 = 0x123456;
    UndefinedInstructionException e(&r);
    r.d1 = 0xABCDEF; // the report shows the registers at the moment it is printed
    const std::string text = e.getRegisterString();
    EXPECT_EQ(text.rfind("d0:0x123456, d1:0xabcdef", 0), 0u);
}

TEST(FaultReport, SecondReportReplacesTheFirstInTheSharedBuffer) {
    Register r;
    r.pc = 0x4000;
    UndefinedInstructionException first(&r);
    OddAccessException second(0x11);
    // The two calls return the same pointer, so `a` reads as the second report once `b` is
    // fetched.
    const char* a = first.getRegisterString();
    const char* b = second.getRegisterString();
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a, "unknown register value");
    char own[Register::textSize];
    first.getRegisterString(own);
    EXPECT_NE(std::string(own).find("pc:0x004000 \n"), std::string::npos);
}

TEST(FaultFamily, CaughtThroughTheirBases) {
    // `auto` keeps the concrete type, so nothing is sliced before the throw; a type outside
    // `Throwable` would escape the lambda and fail the test.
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
