/*
 * Checks the register dump used in fault reports: its exact layout, and that the longest text fits
 * a buffer of Register::textSize.
 */
#include "base/register.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(RegisterText, MatchesTheFaultReportFormat) {
    Register r;
    r.d0 = 0x100010;
    r.d1 = 0x210021;
    r.d2 = 0x320032;
    r.d3 = 0x430043;
    r.a0 = 0x040100;
    r.a1 = 0x050200;
    r.a2 = 0x060300;
    r.a3 = 0x070400;
    r.pc = 0x8000;
    r.mdr = 0x1111;
    // 0xA5 is 1010 0101 in binary. Read from the top bit, these are the eight flags on the last
    // line, vx to zf.
    r.psw = 0x00A5;
    char text[Register::textSize];
    r.toString(text);
    EXPECT_STREQ(text, "d0:0x100010, d1:0x210021, d2:0x320032, d3:0x430043\n"
                       "a0:0x040100, a1:0x050200, a2:0x060300, a3:0x070400\n"
                       "pc:0x008000 \n"
                       "mdr:0x1111, psw:0x00a5\n"
                       "vx:1 cx:0 nx:1 zx:0 vf:0 cf:1 nf:0 zf:1\n");
}

TEST(RegisterText, LongestTextFitsTheBuffer) {
    Register r;
    // Full-width values and a psw with all flags set make the longest text.
    r.d0 = r.d1 = r.d2 = r.d3 = r.a0 = r.a1 = r.a2 = r.a3 = 0xFFFFFF;
    r.pc = 0xFFFFFFFF; // pc is not reduced to 24 bits
    r.mdr = r.psw = 0xFFFF;
    char text[Register::textSize];
    r.toString(text);
    // Strictly less, because the terminating null needs a byte too.
    EXPECT_LT(std::strlen(text), Register::textSize);
    EXPECT_NE(std::string(text).find("vx:1 cx:1 nx:1 zx:1 vf:1 cf:1 nf:1 zf:1\n"),
              std::string::npos);
    EXPECT_NE(std::string(text).find("pc:0xffffffff \n"), std::string::npos);
}

} // namespace
