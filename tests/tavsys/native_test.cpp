#include "lcd/cmlcd.h"
#include "lcd/cmlcdfunc.h"
#include "lcd/fakelcd.h"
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

// List frames and items through 0x200-0x214: numbers, records, lookups and the limits.
class ListFrames : public Native {
public:
    uint32_t open(uint32_t title, uint32_t storage) {
        Register r = kept();
        r.a0 = title;
        r.d0 = storage;
        call(0x200, r);
        return regs().d0;
    }
    void close() { call(0x201, kept()); }
    uint32_t addChoice(uint32_t label, uint32_t choices, uint32_t count) {
        Register r = kept();
        r.a0 = label;
        r.d1 = choices;
        r.d0 = count;
        call(0x202, r);
        return regs().d0;
    }
    uint32_t addAction(uint32_t label, uint32_t function) {
        Register r = kept();
        r.a0 = label;
        r.d0 = function;
        call(0x204, r);
        return regs().d0;
    }
    // A call taking an item number in d0 and a value in d1.
    uint32_t item(uint32_t number, uint32_t call_, uint32_t value = 0) {
        Register r = kept();
        r.d0 = number;
        r.d1 = value;
        call(call_, r);
        return regs().d0;
    }
    uint32_t find(uint32_t label) {
        Register r = kept();
        r.a0 = label;
        call(0x20E, r);
        return regs().d0;
    }
    void closeAll() {
        for (int i = 0; i < 12; ++i) {
            close();
        }
    }
    static constexpr uint32_t none = 0xFFFFFF;
    static constexpr uint32_t storage = 0x9000, storage2 = 0x9400, choices = 0x9800;
};

TEST_F(ListFrames, ItemsAreNumberedByFrameAndFilledIn) {
    closeAll(); // frames stay open across programs: start from none
    put(choices, std::string("ab\0cd\0ef", 9));
    open(s1, storage);
    EXPECT_EQ(addChoice(s2, choices, 3), 0u);
    EXPECT_EQ(addAction(s3, 0x8123), 1u);
    // The choice item's record: number, label, kind 0, choices, count, length, attribute 1.
    EXPECT_EQ(ram16(storage), 0u);
    EXPECT_EQ(ram24(storage + 2), s2);
    EXPECT_EQ(ram16(storage + 10), 0u);
    EXPECT_EQ(ram24(storage + 20), choices);
    EXPECT_EQ(ram16(storage + 24), 3u);
    EXPECT_EQ(ram16(storage + 26), 2u);
    EXPECT_EQ(ram16(storage + 28), 0u);
    EXPECT_EQ(ram16(storage + 30), 1u);
    // The action item's: kind 1, the function, nothing else.
    EXPECT_EQ(ram16(storage + 50), 1u);
    EXPECT_EQ(ram16(storage + 60), 1u);
    EXPECT_EQ(ram24(storage + 90), 0x8123u);
    EXPECT_EQ(ram16(storage + 80), 0u);

    // The third item of a second frame is 0x102; labels are found by address.
    open(s1, storage2);
    addChoice(s1, choices, 3);
    addChoice(s1, choices, 3);
    EXPECT_EQ(addAction(buffer, 0x8200), 0x102u);
    EXPECT_EQ(find(s3), 1u);
    EXPECT_EQ(find(buffer), 0x102u);
    EXPECT_EQ(find(s1), 0x100u) << "the first item with that label";
    EXPECT_EQ(find(0x9F00), none);

    struct Case {
        const char* name;
        uint32_t call, number, value, result, offset; // offset: the field written, 0 none
    } cases[] = {
        {"set the choice", 0x20A, 0x000, 2, 0, 28},
        {"read it", 0x20B, 0x000, 0, 2, 0},
        {"set the attribute", 0x209, 0x101, 7, 0, 30},
        {"set the submenu mark", 0x214, 0x102, 1, 0, 44},
        {"no such item", 0x20A, 0x103, 1, none, 0},
        {"no such frame", 0x20B, 0x200, 0, none, 0},
        {"item beyond the first frame's", 0x209, 0x002, 1, none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(item(c.number, c.call, c.value), c.result);
        if (c.offset != 0) {
            const uint32_t base = (c.number >> 8) == 0 ? storage : storage2;
            EXPECT_EQ(ram16(base + 50 * (c.number & 0xFF) + c.offset), c.value);
        }
    }
    EXPECT_EQ(ram16(storage2 + 2 * 50 + 28), 0u) << "nothing written for a wrong number";

    // Closing the second frame makes the first current again.
    close();
    EXPECT_EQ(addAction(s3, 0x8123), 2u);
    EXPECT_EQ(item(0x102, 0x20B), none);
}

TEST_F(ListFrames, LimitsAreRefusedWithoutWritingElsewhere) {
    closeAll();
    EXPECT_EQ(addAction(s1, 0x8000), none) << "no frame open";
    // Ten frames at most: the eleventh open is refused, the tenth stays current.
    for (int i = 0; i < 10; ++i) {
        open(s1, storage);
    }
    EXPECT_EQ(open(s2, storage2), none);
    EXPECT_EQ(addAction(s1, 0x8000), 0x900u);
    closeAll(); // more closes than frames: nothing happens
    EXPECT_EQ(addAction(s1, 0x8000), none);

    // 256 items per frame: item numbers keep their index in 8 bits.
    const uint32_t big = 0x20000;
    open(s1, big);
    for (uint32_t i = 0; i < 256; ++i) {
        ASSERT_EQ(addAction(s1, 0x8000), i);
    }
    std::memset(ram() + big + 256 * 50, 0xEE, 50);
    EXPECT_EQ(addAction(s1, 0x8000), none);
    EXPECT_EQ(ram()[big + 256 * 50], 0xEE) << "the 257th record is not written";
    close();

    // Storage that runs past device RAM, or lies beyond it: no record.
    for (uint32_t at : {0x120000u - 49, 0x130000u, 0xFFFFF0u}) {
        SCOPED_TRACE(at);
        open(s1, at);
        EXPECT_EQ(addChoice(s1, choices, 2), none);
        close();
    }
    // One that ends exactly at the end of RAM is fine.
    open(s1, 0x120000 - 50);
    EXPECT_EQ(addChoice(s1, choices, 2), 0u);
    close();
}

TEST_F(ListFrames, NothingToChooseFromAnswersAtOnce) {
    closeAll();
    call(0x219, kept());
    EXPECT_EQ(regs().d0, none) << "a settings list without a frame";
    open(s1, storage);
    call(0x219, kept());
    EXPECT_EQ(regs().d0, none) << "a settings list of no items";
    close();
    Register r = kept();
    r.a0 = s1;
    r.d1 = storage;
    r.d0 = 0x10000; // 16 bits: 0 items
    call(0x10F, r);
    EXPECT_EQ(regs().d0, none) << "a menu of no items";
}

// Clock fields and the title bar draw and return with the registers kept; a weekday outside
// 0-6 or a form above 2 draws nothing.
class NativeScreen : public Native {
public:
    void SetUp() override {
        Native::SetUp();
        taviko->setSDLcd(&lcd);
    }
    int inked() {
        CMLcdFunc& f = *taviko->getCMLcd()->getCMLcdFunc();
        int n = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 102; ++x) {
                n += f.getPoint(x, y);
            }
        }
        return n;
    }
    FakeLcd lcd;
};

TEST_F(NativeScreen, WeekdayOnlyForKnownDaysAndForms) {
    struct Case {
        uint32_t weekday, form;
        bool draws;
    } cases[] = {{0, 0, true},  {6, 1, true},  {3, 2, true},
                 {3, 3, false}, {7, 0, false}, {0xFFFF, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.weekday << " form " << c.form);
        SetUp();
        mem().write16(0x396, static_cast<unsigned short>(c.weekday));
        mem().write16(0x7000 + 8, 0);  // font
        mem().write16(0x7000 + 10, 0); // spacing
        mem().write16(0x7000 + 12, static_cast<unsigned short>(c.form));
        Register r = kept();
        r.d0 = 10;
        r.d1 = 10;
        call(0x129, r);
        EXPECT_EQ(inked() > 0, c.draws);
    }
}

TEST_F(NativeScreen, HourAndMinuteAnswerOne) {
    mem().write16(0x7000 + 8, 30);  // the minute's x
    mem().write16(0x7000 + 10, 20); // y
    mem().write16(0x7000 + 12, 0);
    mem().write16(0x7000 + 14, 0);
    Register r = kept();
    r.d0 = 0;
    r.d1 = 14;
    call(0x12C, r);
    EXPECT_EQ(regs().d0, 1u);
    EXPECT_GT(inked(), 0);
}

TEST_F(Native, BusyAnimationKeepsOneTimer) {
    constexpr uint32_t handle = 0x1239F, failed = 0xFFFFFF;
    // Starting again while it runs replaces the timer: starts never use up the system timers.
    for (int i = 0; i < 20; ++i) {
        call(0x123, kept());
        ASSERT_NE(ram24(handle), 0u) << i;
        ASSERT_NE(ram24(handle), failed) << i;
    }
    call(0x122, kept());
    EXPECT_EQ(ram24(handle), 0u);
    call(0x122, kept()); // nothing runs: nothing to stop
    EXPECT_EQ(ram24(handle), 0u);
    // A handle left by a failed start is no timer: stopping only forgets it.
    mem().write24(handle, failed);
    call(0x122, kept());
    EXPECT_EQ(ram24(handle), 0u);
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
