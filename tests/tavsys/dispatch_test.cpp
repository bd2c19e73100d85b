/*
 * Checks what a jsr through a register does when its target is a system service address and not
 * ordinary code. Targets from 0x100 to 0x3FF are tavsys numbers, which are served in place, sent
 * into the native image, or logged and ignored. Target 0x80200 is the ROM service entry, and other
 * addresses are plain calls. The tests execute just the jsr and compare the registers, stack and
 * log with what is expected, so native routines are entered here but not run.
 */
#include "isa/symboltable.h"
#include "lcd/testenv.h"
#include "support/machinefixture.h"
#include "tavsys/interruption.h"
#include "tavsys/tavsys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// One jsr (An) through the main thread's dispatcher.
class Dispatch : public MachineFixture {
protected:
    void SetUp() override {
        MachineFixture::SetUp();
        startMain(org);
    }
    // Assembles `code` at org, sets the registers and runs its first instruction.
    void call(const std::string& code, const Register& before) {
        load(code);
        regs() = before;
        regs().pc = org;
        Cpu& cpu = taviko->getMainThread()->getCpu();
        cpu.cycles = 1000;
        cpu.emulate();
    }
    // Each register gets a value of its own, so one that is changed or swapped by mistake shows up
    // in the comparison. a3 is the stack pointer and has to point at usable RAM.
    static Register base() {
        Register r;
        r.d0 = 0x111111;
        r.d1 = 0x222222;
        r.d2 = 0x333333;
        r.d3 = 0x444444;
        r.a0 = 0x555555;
        r.a1 = 0x666666;
        r.a2 = 0x777777;
        r.a3 = 0x7000;
        return r;
    }
};

TEST_F(Dispatch, TavsysTableAfterTheFirstThread) {
    struct Case {
        uint32_t address, value;
    };
    // Slots are four bytes apart and each sub-table slot holds its own service number: 0x11EC is
    // slot 0xEC / 4 = 0x3B of the table at 0x1100, so it holds 0x13B. The cells at 0x234, 0x238
    // and 0x23C point to the three sub-tables.
    const Case cases[] = {
        {0x100, 0x340},  {0x104, 0x376},  {0x150, 0xA0A},  {0x154, 0x100},
        {0x158, 0x101},  {0x230, 0x137},  {0x234, 0x1100}, {0x238, 0x1200},
        {0x23C, 0x1300}, {0x240, 0x13B},  {0x1100, 0x100}, {0x11EC, 0x13B},
        {0x1200, 0x200}, {0x1280, 0x220}, {0x1300, 0x300}, {0x13EC, 0x33B},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ram24(c.address), c.value) << std::hex << c.address;
    }
    // Only three bytes of each slot are written.
    EXPECT_EQ(ram()[0x103], 0);
    EXPECT_EQ(ram()[0x1284], 0) << "the 0x200 sub-table ends at 0x220";
}

TEST_F(Dispatch, TableIsWrittenOncePerMachine) {
    // A value the table never holds: if a second start wrote the table again, it would be gone.
    mem().write24(0x154, 0x999);
    taviko->startMainThread(org); // a second thread's services
    EXPECT_EQ(ram24(0x154), 0x999u);
}

// Every number below 0x400: served in place, entered into the image, or logged and ignored.
TEST_F(Dispatch, EveryTavsysNumber) {
    CapturedLog log(Log::LogLevel::Warning);
    const std::set<uint32_t> inPlace = {0x100, 0x101, 0x102, 0x10B, 0x10C, 0x125, 0x126, 0x13A};
    for (uint32_t n = 0; n < 0x400; ++n) {
        SCOPED_TRACE(testing::Message() << "tavsys 0x" << std::hex << n);
        // Queued anew for every number and flushed at the end of the round, so that 0x100 always
        // finds exactly this key and never has to wait.
        keys().enQueueKey(0x2004); // for 0x100
        // 7 is neither of the values that 0x125 and 0x126 store here, so a write by any other
        // number would be noticed.
        mem().write16(0xA08, 7);
        Register before = base();
        before.a0 = n;
        // The log keeps growing over the loop; only the text after this point belongs to the
        // current number.
        const std::size_t logged = log.text().size();
        call("jsr (a0)\n nop", before);
        Register expect = before;
        // jsr through a register is two bytes long, so a service that returns at once continues at
        // org + 2.
        expect.pc = org + 2;
        const unsigned long entry = SysIntr::nativeEntry(n);
        if (inPlace.count(n)) {
            switch (n) {
            case 0x100:
                // Only the low byte of the queued 0x2004 is returned.
                expect.d0 = 0x04;
                break;
            case 0x101:
            case 0x102:
                expect.d0 = 0;
                break;
            case 0x10B:
                expect.d0 = 0xFFFFFC;
                break;
            case 0x10C:
                expect.d0 = 0xFFFFFE;
                break;
            case 0x13A:
                expect.d0 = 0x142;
                break;
            default:
                break;
            }
            EXPECT_EQ(ram16(0xA08), n == 0x125 ? 2u : n == 0x126 ? 1u : 7u);
            EXPECT_EQ(log.text().size(), logged);
        } else if (entry != 0) {
            // Two words are pushed before the jump: the return address at 0x6FFC and, below it in
            // memory, the kernel stack pointer at 0x6FF8.
            expect.a3 = 0x7000 - 8;
            expect.pc = static_cast<uint32_t>(entry);
            EXPECT_EQ(ram24(0x7000 - 8), 0xB000u) << "kernel stack pointer on top";
            EXPECT_EQ(ram24(0x7000 - 4), org + 2) << "return address below it";
            EXPECT_EQ(log.text().size(), logged);
        } else {
            char text[100];
            std::snprintf(text, sizeof text,
                          "Velmo doesn't support this tavsys system call no.0x%x\n", n);
            EXPECT_EQ(log.text().substr(logged), text);
        }
        EXPECT_EQ(registerText(regs()), registerText(expect));
        keys().flush();
    }
}

TEST_F(Dispatch, NativeEntriesOfTheTable) {
    struct Case {
        uint32_t number, entry;
    };
    // Several numbers may share one entry, as 0x10E and 0x124 do; 0 means that the image does not
    // serve the number.
    const Case cases[] = {{0x103, 0x1105F}, {0x10E, 0x102A7}, {0x124, 0x102A7},
                          {0x110, 0x10296}, {0x219, 0x106C8}, {0x30A, 0x11B27},
                          {0x108, 0},       {0x300, 0},       {0x13B, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(SysIntr::nativeEntry(c.number), c.entry) << std::hex << c.number;
    }
    int count = 0;
    for (uint32_t n = 0; n < 0x400; ++n) {
        count += SysIntr::nativeEntry(n) != 0;
    }
    EXPECT_EQ(count, 44);
}

// The stubs of native/entries.inc carry a label tavsys_NNN for each number they serve; the
// table must send every number to its label and no other number anywhere.
TEST(NativeEntryTable, MatchesTheLabelsOfTheAssembledImage) {
    SymbolTable symbols;
    std::string error;
    ASSERT_TRUE(symbols.read(VELMO_BINARY_DIR "/generated/nativecode.sym", &error)) << error;
    int labelled = 0;
    // Runs well past 0x3FF, so an entry for a number outside the service range would also fail:
    // without a label the expected value is 0.
    for (uint32_t n = 0; n < 0x1000; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "tavsys_%03x", n);
        const auto label = symbols.address(name);
        labelled += label.has_value();
        EXPECT_EQ(SysIntr::nativeEntry(n), label.value_or(0)) << std::hex << n;
    }
    EXPECT_EQ(labelled, 44);
}

TEST_F(Dispatch, ExitQueryFollowsTheMachineState) {
    for (TavikoState s : {tavikostate::running, tavikostate::idle, tavikostate::reloadRequested,
                          tavikostate::newLoadRequested, tavikostate::destroyRequested}) {
        *taviko->getState() = s;
        Register before = base();
        // The call goes through a2 here, since the service number is the jump target and may come
        // from any address register.
        before.a2 = 0x101;
        call("jsr (a2)", before);
        EXPECT_EQ(regs().d0, tavikostate::endRequested(s) ? 0xFFFFFFu : 0u) << s;
    }
}

TEST_F(Dispatch, KeyInputBlocksWithoutAKey) {
    Register before = base();
    before.a0 = 0x100;
    call("jsr (a0)", before);
    // The call has already been passed when the thread starts to wait, and d0 still holds the
    // caller's value.
    EXPECT_EQ(mainState(), threadstate::waitingKey);
    EXPECT_EQ(regs().d0, 0x111111u);
    EXPECT_EQ(regs().pc, org + 2);
}

TEST_F(Dispatch, AddressesAroundTheServiceRange) {
    CapturedLog log(Log::LogLevel::Warning);
    Register before = base();
    before.a0 = 0x3FF;
    call("jsr (a0)", before);
    EXPECT_EQ(regs().pc, org + 2);
    EXPECT_TRUE(log.contains("no.0x3ff"));

    // The first address above the service range: only a four-byte return address is pushed, with
    // no kernel stack pointer.
    before.a0 = 0x400;
    call("jsr (a0)", before);
    EXPECT_EQ(regs().pc, 0x400u) << "an ordinary call";
    EXPECT_EQ(regs().a3, 0x7000u - 4);
    EXPECT_EQ(ram24(0x7000 - 4), org + 2);

    // One byte past the ROM service entry is already ordinary code; only 0x80200 itself is
    // special.
    before.a0 = 0x80201;
    call("jsr (a0)", before);
    EXPECT_EQ(regs().pc, 0x80201u);
}

TEST_F(Dispatch, RomServiceEntryRestoresTheRegister) {
    struct Case {
        uint32_t d0;
        const char* code;
    };
    // Groups nothing serves (RAVuz is not here yet), and a BIOS function that does nothing.
    for (const Case& c :
         {Case{0x15, "jsr (a1)"}, Case{0x1B, "jsr (a1)"}, Case{0x514, "jsr (a1)"},
          Case{0x0118, "jsr (a1)"}, Case{0x1E, "jsr (a1)"}, Case{0x19, "jsr (a1)"}}) {
        Register before = base();
        before.d0 = c.d0;
        before.a1 = 0x80200;
        // Sets up the stack as a caller leaves it, with the old a1 pushed. The entry must put
        // 0x123456 back into a1 and move a3 up to 0x7000, whether or not anything serves the
        // function in d0.
        before.a3 = 0x7000 - 4;
        mem().write24(0x7000 - 4, 0x123456);
        call(c.code, before);
        Register expect = before;
        expect.a1 = 0x123456;
        expect.a3 = 0x7000;
        expect.pc = org + 2;
        EXPECT_EQ(registerText(regs()), registerText(expect)) << std::hex << c.d0;
    }
    // Through a3 itself: the restored value plus 4.
    Register before = base();
    before.d0 = 0x15;
    // Here the called register is also the stack pointer, so the old value is read from 0x80200
    // itself. The 4 is added after the restore: 0x6000 becomes 0x6004.
    before.a3 = 0x80200;
    mem().write24(0x80200, 0x6000);
    call("jsr (a3)", before);
    EXPECT_EQ(regs().a3, 0x6004u);
}

TEST_F(Dispatch, DestroyedInOrderWithoutServices) {
    // A dispatcher without services serves nothing but still answers the service addresses.
    Interruption bare;
    Register r = base();
    unsigned long target = 0x100;
    // The result tells the kinds of target apart: 2 for a tavsys number, 1 for the ROM service
    // entry and 0 for an address that is no service.
    EXPECT_EQ(bare.execSystemCall(&r, &target), 2);
    target = 0x80200;
    EXPECT_EQ(bare.execSystemCall(&r, &target), 1);
    target = 0x80000;
    EXPECT_EQ(bare.execSystemCall(&r, &target), 0);
    EXPECT_EQ(r.d0, 0x111111u);
}

} // namespace
