#include "memory/exmemory.h"
#include "memory/nativecode.h"
#include "support/machinefixture.h"
#include "tavsys/tavsys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kernelCount = 0xB000; // the main thread's kernel stack pointer
constexpr uint32_t buffer = 0x9000, s1 = 0x9100, s2 = 0x9200, s3 = 0x9300;

class Native : public MachineFixture {
public:
    void SetUp() override {
        MachineFixture::SetUp();
        load("jsr (a1)\n nop");
        startMain(org);
        std::memset(ram() + buffer, 0xEE, 32);
    }

    void put(uint32_t at, const std::string& text) {
        std::memcpy(ram() + at, text.c_str(), text.size() + 1);
    }
    std::string bytes(uint32_t at, int n) { return std::string(ram() + at, ram() + at + n); }

    // Calls tavsys `number` from org with the registers of before (a3 = 0x7000), one
    // instruction at a time until it has returned. Returns the deepest nesting seen.
    uint32_t call(uint32_t number, Register before) {
        before.a1 = number;
        before.a3 = 0x7000;
        before.pc = org;
        regs() = before;
        Cpu& cpu = taviko->getMainThread()->getCpu();
        uint32_t deepest = 0;
        for (int step = 0; step < 200000 && regs().pc != org + 2; ++step) {
            cpu.cycles = 1000;
            cpu.emulate();
            deepest = std::max(deepest, ram24(kernelCount));
        }
        EXPECT_EQ(regs().pc, org + 2) << "returned";
        EXPECT_EQ(regs().a3, 0x7000u) << "on the caller's stack";
        EXPECT_EQ(ram24(kernelCount), 0u) << "no routine active";
        EXPECT_EQ(regs().d2, before.d2);
        EXPECT_EQ(regs().d3, before.d3);
        EXPECT_EQ(regs().a2, before.a2);
        return deepest;
    }
    static Register kept() {
        Register r;
        r.d2 = 0x123456;
        r.d3 = 0x654321;
        r.a2 = 0xABCDEF;
        return r;
    }
};

TEST_F(Native, ImageIsInPlaceWithItsData) {
    ASSERT_EQ(nativecodeSize, ExMemory::nativeSize);
    EXPECT_EQ(std::memcmp(ram() + 0x10000, nativecode, nativecodeSize), 0);
    // Character classes: end-of-file first, then by byte value.
    const uint32_t ctype = 0x12000;
    EXPECT_EQ(ram()[ctype], 0);
    struct Case {
        int c;
        unsigned char classes;
    };
    for (const Case& c : {Case{'A', 0x41}, Case{'a', 0x42}, Case{'g', 0x02}, Case{'5', 0x44},
                          Case{' ', 0x88}, Case{'\t', 0xA8}, Case{'\n', 0x28}, Case{'!', 0x10},
                          Case{0x7F, 0x20}, Case{0x80, 0}, Case{0xFF, 0}}) {
        EXPECT_EQ(ram()[ctype + 1 + c.c], c.classes) << c.c;
    }
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ram24(0x12101 + 4 * i), 0x390u + 2 * i);
    }
    EXPECT_EQ(ram()[0x1239C], 11) << "the keyboard cursor starts on key 11";
    EXPECT_EQ(ram24(0x1239F), 0u);
}

TEST_F(Native, FrameOfANativeServedCall) {
    Register r = kept();
    r.a1 = 0x103;
    r.a3 = 0x7000;
    r.pc = org;
    regs() = r;
    Cpu& cpu = taviko->getMainThread()->getCpu();
    cpu.cycles = 1000;
    cpu.emulate();
    EXPECT_EQ(regs().a3, 0x7000u - 8);
    EXPECT_EQ(ram24(0x7000 - 8), kernelCount);
    EXPECT_EQ(ram24(0x7000 - 4), org + 2);
    EXPECT_EQ(regs().pc, 0x1105Fu);
}

// Menus, dialogs, text entry, clock fields and the busy animation are not written yet: each
// entry answers -1 through the whole entry and exit protocol.
TEST_F(Native, EveryEntryReturns) {
    for (uint32_t n = 0x100; n < 0x400; ++n) {
        if (SysIntr::nativeEntry(n) == 0 || n >= 0x301) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << std::hex << n);
        EXPECT_EQ(call(n, kept()), 1u);
        EXPECT_EQ(regs().d0, 0xFFFFFFu);
    }
}

TEST_F(Native, KernelStackOnlyForTheOutermostRoutine) {
    put(s1, "ab");
    put(s2, "cd");
    Register r = kept();
    r.a0 = buffer;
    r.d0 = s1;
    r.d1 = s2;
    // 0x306 calls 0x305 and 0x303 through the dispatcher: two levels.
    EXPECT_EQ(call(0x306, r), 2u);
    EXPECT_EQ(bytes(buffer, 5), std::string("abcd\0", 5));
    // A routine that calls none: one level. The kernel stack lies below 0xB000.
    put(s1, "xyz");
    r.a0 = s1;
    EXPECT_EQ(call(0x30A, r), 1u);
    EXPECT_EQ(regs().d0, 3u);
    EXPECT_EQ(ram24(0xB000 - 4), 0x7000u - 8) << "the outermost frame's address";
}

TEST_F(Native, NestedEntryFromTheKernelStackOfAnotherThread) {
    // A caller already inside the image (count 1) stays on its own stack.
    mem().write24(kernelCount, 1);
    put(s1, "hello");
    Register r = kept();
    r.a0 = s1;
    r.a1 = 0x30A;
    r.a3 = 0x7000;
    r.pc = org;
    regs() = r;
    Cpu& cpu = taviko->getMainThread()->getCpu();
    for (int step = 0; step < 5000 && regs().pc != org + 2; ++step) {
        cpu.cycles = 1000;
        cpu.emulate();
        EXPECT_GT(regs().a3, 0x7000u - 64) << "never on the kernel stack";
    }
    EXPECT_EQ(regs().d0, 5u);
    EXPECT_EQ(regs().a3, 0x7000u);
    EXPECT_EQ(ram24(kernelCount), 1u);
}

TEST_F(Native, StringRoutines) {
    struct Case {
        const char* name;
        uint32_t number;
        std::string a, b, c, fourth; // at s1, s2, s3 and the fourth argument's string
        uint32_t d0;                 // a count, where the routine takes one
        std::string expect;          // the buffer afterwards
        std::optional<uint32_t> result;
        std::string atD1 = ""; // 0x308: what the d1 buffer holds
    };
    const std::string pad(8, '\xEE');
    const Case cases[] = {
        {"upper copy", 0x301, "abcXYZ12{`z", "", "", "", 0, "ABCXYZ12{`Z" + pad, {}},
        {"upper copy of nothing", 0x301, "", "", "", "", 0, pad, {}},
        {"compare equal ignoring case", 0x302, "Hello", "hELLo", "", "", 5, pad, 0},
        {"compare differs", 0x302, "abc", "abd", "", "", 3, pad, 0xFFFFFF},
        {"compare within the count", 0x302, "abc", "abd", "", "", 2, pad, 0},
        {"compare shorter", 0x302, "ab", "abc", "", "", 5, pad, 0xFFFFBD},
        {"compare greater", 0x302, "b", "A", "", "", 1, pad, 1},
        {"compare of nothing", 0x302, "x", "y", "", "", 0, pad, 0},
        {"compare past a NUL", 0x302, "ab", "AB", "", "", 100, pad, 0},
        {"compare brackets are not letters", 0x302, "[", "{", "", "", 1, pad, 0xFFFFE0},
        {"append", 0x303, "bar", "", "", "", 0, std::string("foobar\0", 7), {}},
        {"append two", 0x304, "bc", "de", "", "", 0, std::string("foobcde\0", 8), {}},
        {"copy", 0x305, "hello", "", "", "", 0, std::string("hello\0", 6) + "\xEE", {}},
        {"copy and append", 0x306, "ab", "cd", "", "", 0, std::string("abcd\0", 5), {}},
        {"copy and append two", 0x307, "a", "bc", "", "def", 0, std::string("abcdef\0", 7), {}},
        {"copy two",
         0x308,
         "xy",
         "",
         "",
         "zw",
         0,
         std::string("xy\0", 3),
         {},
         std::string("zw\0", 3)},
        {"copy at most 3", 0x309, "", "abcdef", "", "", 3, std::string("abc\0", 4) + "\xEE", {}},
        {"copy at most 6 of 2",
         0x309,
         "",
         "ab",
         "",
         "",
         6,
         std::string("ab\0\0\0\0\0", 7) + "\xEE",
         {}},
        {"copy at most 0", 0x309, "", "ab", "", "", 0, std::string("\0", 1) + "\xEE", {}},
        {"length", 0x30A, "", "", "", "", 0, pad, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        put(s1, c.a);
        put(s2, c.b);
        put(s3, c.fourth);
        mem().write24(0x7000 + 16, s3);
        Register r = kept();
        r.a0 = buffer;
        r.d0 = s1;
        r.d1 = s2;
        switch (c.number) {
        case 0x302:
            r.a0 = s1;
            r.d0 = c.d0;
            break;
        case 0x303:
        case 0x304:
            put(buffer, "foo");
            break;
        case 0x30A:
            r.a0 = s1;
            break;
        case 0x308:
            r.d1 = 0x9400;
            break;
        case 0x309:
            r.d0 = c.d0;
            break;
        default:
            break;
        }
        call(c.number, r);
        if (c.number == 0x302) {
            EXPECT_EQ(bytes(buffer, 8), pad);
        } else {
            EXPECT_EQ(bytes(buffer, static_cast<int>(c.expect.size())), c.expect);
        }
        if (c.result) {
            EXPECT_EQ(regs().d0, *c.result);
        }
        if (!c.atD1.empty()) {
            EXPECT_EQ(bytes(0x9400, static_cast<int>(c.atD1.size())), c.atD1);
        }
    }
}

TEST_F(Native, LengthOfStrings) {
    for (const std::string& s : {std::string(), std::string("a"), std::string(300, 'x')}) {
        put(s1, s);
        Register r = kept();
        r.a0 = s1;
        call(0x30A, r);
        EXPECT_EQ(regs().d0, s.size());
    }
    // No NUL before the end of device RAM: it stops there.
    std::memset(ram() + 0x11FF00, 'x', 0x100);
    Register r = kept();
    r.a0 = 0x11FF00;
    call(0x30A, r);
    EXPECT_EQ(regs().d0, 0x100u);
}

TEST_F(Native, ImageSurvivesTheMachineNotTheProgram) {
    // Copied when the machine is made, before any program.
    Taviko other;
    EXPECT_EQ(std::memcmp(other.getMemory().data() + 0x10000, nativecode, nativecodeSize), 0);
}

} // namespace
