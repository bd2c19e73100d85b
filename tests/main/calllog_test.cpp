// The log of service calls: names, decoded arguments, results, groups.
#include "main/calllog.h"

#include "support/machinefixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One call of each kind that needs no files: a tavsys answer, an unknown tavsys number, a
// BIOS answer, an LCD call with a parameter block and a native library routine.
constexpr const char* program = R"(
start:  mov     0x13a,a1
        jsr     (a1)
        mov     0x3ff,a1
        jsr     (a1)
        mov     0xb18,d0
        mov     5,d1
        jsr     rom
        mov     text,a0
        mov     0x30a,a1
        jsr     (a1)
        mov     block,a0
        mov     22,d0
        jsr     rom
        rts
rom:    add     -4,a3
        mov     a2,(0,a3)
        mov     0x80200,a2
        jsr     (a2)
        rts
text:   .asciz  "Hi\x01"
block:  .half   24, 1, 2, 30, 40, 0
)";

class CallLogTest : public MachineFixture {};

// Runs the program whole and checks the text of its five lines, so a change of the log's format
// shows up here first. Each line ends in a result whose form depends on the call: a register, the
// word done, or the address of a native routine.
TEST_F(CallLogTest, EachCallIsOneLineWithItsNameArgumentsAndResult) {
    load(program);
    CallLog log(*taviko);
    std::vector<std::string> lines;
    log.setListener([&lines](const std::string& line) { lines.push_back(line); });
    taviko->setCallObserver(&log);
    startMain();
    // The loop leaves as soon as the main thread is gone; the bound of 5 slices keeps a program
    // that hangs from hanging the test.
    for (int i = 0; i < 5 && taviko->getMainThread() != nullptr; ++i) {
        slice();
    }
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "slice 0 main: tavsys TAV_ANSWER_13A() -> d0=0x000142");
    // 0x3ff has no name, so the group and number stand in its place, and the result is done
    // instead of a register value.
    EXPECT_EQ(lines[1], "slice 0 main: tavsys tavsys 0x3ff() -> done");
    EXPECT_EQ(lines[2], "slice 0 main: bios BIOS_ANSWER_B18() -> d1=0x000000");
    // Only the start is compared, because the string's address depends on where the assembler puts
    // text.
    EXPECT_EQ(lines[3].rfind("slice 0 main: tavsys TAV_STR_LENGTH(string=0x", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find(" \"Hi\\x01\") -> native routine at 0x"), std::string::npos)
        << lines[3];
    // The block's first half, 24, is not printed as an argument; 30 and 40 come out as 0x1e and
    // 0x28.
    EXPECT_EQ(lines[4], "slice 0 main: lcd LCD_GV_LINE(x1=1, y1=2, x2=0x1e, y2=0x28, mode=0) -> "
                        "d0=0x000000");
    // latest(2) holds the last two lines, older first, so its front is lines[3] of 0 to 4.
    EXPECT_EQ(log.latest(2).front(), lines[3]);
    EXPECT_EQ(log.latest(100).size(), 5u);
}

TEST_F(CallLogTest, GroupsLeftOutAreNotLogged) {
    load(program);
    CallLog log(*taviko);
    log.setGroup(ServiceCalls::Group::Tavsys, false);
    // With these two groups off, three tavsys calls and one LCD call drop out of the five, leaving
    // the BIOS call.
    log.setGroup(ServiceCalls::Group::Lcd, false);
    EXPECT_TRUE(log.logs(ServiceCalls::Group::Bios));
    EXPECT_FALSE(log.logs(ServiceCalls::Group::Lcd));
    taviko->setCallObserver(&log);
    startMain();
    slice();
    const auto lines = log.latest(10);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "slice 0 main: bios BIOS_ANSWER_B18() -> d1=0x000000");
}

TEST(ServiceCalls, NamesAndGroupsGoBothWays) {
    const auto call = ServiceCalls::byName("DOS_READ");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->group, ServiceCalls::Group::Ravuz);
    EXPECT_EQ(call->number, 0x3Fu);
    EXPECT_FALSE(ServiceCalls::byName("DOS_NOTHING"));
    for (const char* name : {"tavsys", "bios", "lcd", "ravuz"}) {
        const auto group = ServiceCalls::groupByName(name);
        ASSERT_TRUE(group) << name;
        EXPECT_STREQ(ServiceCalls::groupName(*group), name);
    }
    // The DOS_ prefix belongs to call names; the group of DOS_READ is called ravuz, so dos finds
    // nothing.
    EXPECT_FALSE(ServiceCalls::groupByName("dos"));
}

} // namespace
