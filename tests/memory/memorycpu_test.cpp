/*
 * Exercises the CPU's view of memory, in which up to three overlays are placed in front of device
 * RAM. A read goes to the overlay whose range holds the start address, in the order port, font,
 * ROM, and falls through to RAM when no overlay claims it; a write is offered to the port alone
 * before RAM. Results are then cut or sign-extended to 24 bits. `FakeOverlay` writes every call it
 * gets to a shared journal, so the tests can check who was asked and in what order as well as the
 * value returned.
 */
#include "memory/memorycpu.h"
#include "memory/memoryinside.h"

#include "base/throwable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Answers every read in its range with value (when it claims) and records what reached it.
class FakeOverlay : public MemoryOverlay {
public:
    // The range is half-open: `begin` belongs to the overlay and `end` does not. The journal is
    // borrowed and must outlive the overlay, because the destructor still writes to it.
    FakeOverlay(std::string name, unsigned long begin, unsigned long end,
                std::vector<std::string>* journal)
        : MemoryOverlay(begin, end), name(std::move(name)), journal(journal) {}
    ~FakeOverlay() override { journal->push_back("~" + name); }

    bool read8(unsigned long address, unsigned char* out) override {
        return answer("r8", address, out, static_cast<unsigned char>(value));
    }
    bool read16(unsigned long address, unsigned short* out) override {
        return answer("r16", address, out, static_cast<unsigned short>(value));
    }
    // Hands over `value` uncut, even above 24 bits, so that a test can see whether the CPU view
    // does the cutting.
    bool read24(unsigned long address, unsigned long* out) override {
        return answer("r24", address, out, value);
    }
    bool write8(unsigned long address, unsigned char v) override { return took("w8", address, v); }
    bool write16(unsigned long address, unsigned short v) override {
        return took("w16", address, v);
    }
    bool write24(unsigned long address, unsigned long v) override {
        return took("w24", address, v);
    }

    std::string name;
    std::vector<std::string>* journal;
    bool claims = true;
    unsigned long value = 0;
    unsigned long written = 0;

private:
    // Logs the call before deciding, so a declined request shows up in the journal too. `out` is
    // left untouched on a decline. Addresses are logged in decimal: 0x10 appears as 16.
    template <typename T> bool answer(const char* op, unsigned long address, T* out, T v) {
        journal->push_back(name + " " + op + " " + std::to_string(address));
        if (claims) {
            *out = v;
        }
        return claims;
    }
    // Write counterpart of `answer`: `written` changes only when the overlay claims the write.
    bool took(const char* op, unsigned long address, unsigned long v) {
        journal->push_back(name + " " + op + " " + std::to_string(address));
        if (claims) {
            written = v;
        }
        return claims;
    }
};

class CpuView : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(ram(), 0, Memory::size);
        // The port's range lies over device RAM, while the font and ROM ranges lie beyond its end
        // at 0x120000.
        auto p = std::make_unique<FakeOverlay>("port", 0x10, 0x18, &journal);
        auto f = std::make_unique<FakeOverlay>("font", 0x200000, 0x234000, &journal);
        auto r = std::make_unique<FakeOverlay>("rom", 0x25CC30, 0x265723, &journal);
        // Raw pointers are taken before the moves below empty the `unique_ptr`s; they stay valid
        // as long as `memory` holds the overlays.
        port = p.get();
        font = f.get();
        rom = r.get();
        memory = std::make_unique<MemoryForCpu>(device, std::move(p), std::move(f), std::move(r));
    }
    unsigned char* ram() { return device.data(); }

    Memory device;
    std::vector<std::string> journal;
    FakeOverlay* port = nullptr;
    FakeOverlay* font = nullptr;
    FakeOverlay* rom = nullptr;
    // Declared last so that it is destroyed first: the overlays' destructors append to `journal`,
    // which must still exist then.
    std::unique_ptr<MemoryForCpu> memory;
};

TEST_F(CpuView, ExtendsReadsTo24Bits) {
    ram()[0x3000] = 0x01;
    ram()[0x3001] = 0x80;
    ram()[0x3002] = 0x80;
    EXPECT_EQ(memory->read16_0e(0x3000), 0x8001u);
    // Bit 15 of 0x8001 is set, so the bits above it up to bit 23 are filled with ones; the result
    // stays within 24 bits and is not a negative C++ number.
    EXPECT_EQ(memory->read16_se(0x3000), 0xFF8001u);
    EXPECT_EQ(memory->read8_0e(0x3001), 0x80u);
    EXPECT_EQ(memory->read8_se(0x3001), 0xFFFF80u);
    EXPECT_EQ(memory->read8_se(0x3000), 0x01u);
    EXPECT_EQ(memory->read16_se(0x3004), 0u);
    EXPECT_EQ(memory->read24(0x3000), 0x808001u);
    EXPECT_TRUE(journal.empty()); // no overlay was asked about device RAM
}

TEST_F(CpuView, WritesStoreTheLowBitsOfEitherOverload) {
    memory->write8(0x3000, static_cast<unsigned char>(0xAB));
    memory->write8(0x3001, 0x123456ul);
    memory->write16(0x3002, static_cast<unsigned short>(0xBEEF));
    memory->write16(0x3004, 0x12CAFEul);
    memory->write24(0x3006, 0xFF654321ul);
    // The closing 0x00 shows that the top byte of 0xFF654321 was not stored at 0x3009.
    const unsigned char expected[] = {0xAB, 0x56, 0xEF, 0xBE, 0xFE, 0xCA, 0x21, 0x43, 0x65, 0x00};
    EXPECT_EQ(std::memcmp(ram() + 0x3000, expected, sizeof expected), 0);
}

TEST_F(CpuView, EndOfDeviceRam) {
    ram()[0x11FFFE] = 0x34;
    ram()[0x11FFFF] = 0x12;
    EXPECT_EQ(memory->read16_0e(0x11FFFE), 0x1234u);
    EXPECT_EQ(memory->read24(0x11FFFE), 0x1234u); // the byte beyond reads 0
    EXPECT_EQ(memory->read16_0e(0x11FFFF), 0x12u);
    // These are the gaps: just past RAM, just before the font, one past the font, one past the
    // ROM, and the highest 32-bit address.
    for (unsigned long address : {0x120000ul, 0x1FFFFFul, 0x234000ul, 0x265723ul, 0xFFFFFFFFul}) {
        EXPECT_EQ(memory->read24(address), 0u) << std::hex << address;
        memory->write24(address, 0xFFFFFF);
        EXPECT_EQ(memory->read8_0e(address), 0u);
    }
    memory->write24(0x11FFFF, 0xAAAAAA); // only the last byte lies inside
    EXPECT_EQ(ram()[0x11FFFF], 0xAA);
    // The 24-bit writes at 0x11FFFF and 0xFFFFFFFF would have reached this byte if addresses
    // wrapped to the start.
    EXPECT_EQ(ram()[0], 0);
}

TEST_F(CpuView, InstructionFetchSeesOnlyDeviceRam) {
    ram()[0x10] = 0x42;
    port->value = 0x99;
    // The `readMemory` calls skip the overlays, so the RAM byte under the port is returned instead
    // of 0x99. In the same way 0x201000, inside the font's range, reads 0.
    EXPECT_EQ(memory->readMemory8(0x10), 0x42u);
    EXPECT_EQ(memory->readMemory24(0x11FFFF), 0u);
    EXPECT_EQ(memory->readMemory16(0x201000), 0u);
    EXPECT_TRUE(journal.empty());
}

TEST_F(CpuView, PortAnswersInPlaceOfTheRamBeneath) {
    ram()[0x10] = 0x42;
    port->value = 0x1234;
    memory->write8(0x10, static_cast<unsigned char>(0x77));
    EXPECT_EQ(port->written, 0x77u);
    EXPECT_EQ(ram()[0x10], 0x42); // the ports never change the RAM byte underneath
    // `MemoryForInside` works on device RAM directly and so sees the byte that the port hides from
    // the CPU.
    EXPECT_EQ(MemoryForInside(device).read8_u(0x10), 0x42u);
    // The port's 0x1234 is cut to its low byte for an 8-bit read.
    EXPECT_EQ(memory->read8_0e(0x10), 0x34u);
    EXPECT_EQ(memory->read16_0e(0x14), 0x1234u);
    EXPECT_EQ(memory->read16_se(0x16), 0x1234u);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"port w8 16", "port r8 16", "port r16 20", "port r16 22"}));
}

TEST_F(CpuView, OverlaysAreAskedOnlyInsideTheirRangesAndAnswerInOrder) {
    port->value = 0x11;
    font->value = 0x8001;
    rom->value = 0xFF800000;
    struct Case {
        unsigned long address;
        const char* asked; // the overlay asked, or "" when device RAM answers
    };
    // The start address alone picks the overlay. A 16-bit read at 0x0F also covers 0x10 but never
    // reaches the port, while one at 0x17 goes to the port whole although its second byte is at
    // 0x18.
    const Case cases[] = {
        {0x0F, ""},     {0x10, "port"},     {0x17, "port"},     {0x18, ""},
        {0x1FFFFF, ""}, {0x200000, "font"}, {0x233FFF, "font"}, {0x234000, ""},
        {0x25CC2F, ""}, {0x25CC30, "rom"},  {0x265722, "rom"},  {0x265723, ""},
    };
    for (const Case& c : cases) {
        journal.clear();
        memory->read16_0e(c.address);
        std::vector<std::string> expected;
        if (*c.asked) {
            expected.push_back(std::string(c.asked) + " r16 " + std::to_string(c.address));
        }
        EXPECT_EQ(journal, expected) << std::hex << c.address;
    }
    // Sign extension applies to whatever answered; a 24-bit answer is cut to 24 bits.
    EXPECT_EQ(memory->read16_se(0x201000), 0xFF8001u);
    // 0x8001 is cut to 0x01 before the sign is looked at, so bit 7 is clear and nothing is
    // extended.
    EXPECT_EQ(memory->read8_se(0x201000), 0x01u);
    EXPECT_EQ(memory->read24(0x260000), 0x800000u);
}

// Overlapping claims show the order ports, font, ROM, device RAM; a declining overlay passes on.
TEST(CpuViewOrder, FirstClaimantAnswers) {
    Memory device;
    unsigned char* ram = device.data();
    std::vector<std::string> journal;
    // All three share one range, so only the order of asking decides who answers.
    auto p = std::make_unique<FakeOverlay>("port", 0x100, 0x200, &journal);
    auto f = std::make_unique<FakeOverlay>("font", 0x100, 0x200, &journal);
    auto r = std::make_unique<FakeOverlay>("rom", 0x100, 0x200, &journal);
    FakeOverlay* port = p.get();
    FakeOverlay* font = f.get();
    FakeOverlay* rom = r.get();
    port->value = 1;
    font->value = 2;
    rom->value = 3;
    ram[0x150] = 4;
    MemoryForCpu memory(device, std::move(p), std::move(f), std::move(r));

    EXPECT_EQ(memory.read8_0e(0x150), 1u);
    // The port is still asked first on the later reads, as the journal below shows, but its
    // refusal hands the read on.
    port->claims = false;
    EXPECT_EQ(memory.read8_0e(0x150), 2u);
    font->claims = false;
    EXPECT_EQ(memory.read24(0x150), 3u);
    rom->claims = false;
    EXPECT_EQ(memory.read16_0e(0x150), 4u);
    EXPECT_EQ(journal, (std::vector<std::string>{"port r8 336", "port r8 336", "font r8 336",
                                                 "port r24 336", "font r24 336", "rom r24 336",
                                                 "port r16 336", "font r16 336", "rom r16 336"}));

    // Writes go to the ports only, then to device RAM.
    journal.clear();
    // The port still declines here, so both writes go on to RAM: 0x05 and 0x06 at 0x150 and 0x151,
    // then 0x07 at 0x152 to 0x154. Font and ROM are not in the journal, as they are never offered
    // a write.
    memory.write16(0x150, 0x0605ul);
    memory.write24(0x152, 0x070707ul);
    EXPECT_EQ(journal, (std::vector<std::string>{"port w16 336", "port w24 338"}));
    EXPECT_EQ(ram[0x150], 5);
    EXPECT_EQ(ram[0x154], 7);
    port->claims = true;
    memory.write8(0x150, 9);
    EXPECT_EQ(port->written, 9u);
    // A claimed write stops at the port, so RAM keeps the 5 from before.
    EXPECT_EQ(ram[0x150], 5);
}

TEST(CpuViewOrder, AbsentOverlaysAndDestructionOrder) {
    Memory device;
    std::vector<std::string> journal;
    {
        // A null overlay is passed over: the port address acts as plain RAM, and the font address
        // reads 0 like any gap.
        MemoryForCpu bare(device, nullptr, nullptr, nullptr);
        bare.write8(0x10, 0x5Au);
        EXPECT_EQ(bare.read8_0e(0x10), 0x5Au);
        EXPECT_EQ(bare.read16_0e(0x201000), 0u);
    }
    {
        MemoryForCpu full(device, std::make_unique<FakeOverlay>("port", 0, 0, &journal),
                          std::make_unique<FakeOverlay>("font", 0, 0, &journal),
                          std::make_unique<FakeOverlay>("rom", 0, 0, &journal));
        EXPECT_EQ(full.read8_0e(0), 0u); // empty ranges claim nothing
        EXPECT_TRUE(journal.empty());
    }
    // The inner block has ended, so the overlays are gone; `journal` sits outside it to receive
    // their last entries.
    EXPECT_EQ(journal, (std::vector<std::string>{"~port", "~font", "~rom"}));
}

TEST_F(CpuView, OddMultiByteAccessesWithTheCheckOff) {
    memory->setWarnOddAccess(false);
    // With the check off, an odd address works byte by byte like an even one: 0x11 goes to 0x1001
    // and 0x22 to 0x1002.
    memory->write16(0x1001, 0x2211ul);
    EXPECT_EQ(ram()[0x1001], 0x11);
    EXPECT_EQ(ram()[0x1002], 0x22);
    memory->write24(0x1003, 0x554433ul);
    EXPECT_EQ(memory->read24(0x1003), 0x554433u);
    EXPECT_EQ(memory->read16_0e(0x1001), 0x2211u);
}

TEST_F(CpuView, OddMultiByteAccessesWithTheCheckOn) {
    memory->setWarnOddAccess(true);
    ram()[0x1001] = 0x66;
    // Returns the address carried by the exception, or 0 if nothing was thrown. The addresses
    // tested are odd, so a missing throw cannot pass as a match.
    auto addressOf = [](auto&& access) -> unsigned long {
        try {
            access();
        } catch (const OddAccessException& e) {
            // The memory view knows only the address, so the fault it throws carries no registers.
            EXPECT_EQ(e.getRegisters(), nullptr);
            return e.getEffectiveAddress();
        }
        return 0;
    };
    EXPECT_EQ(addressOf([&] { memory->write16(0x1001, 0xFFFFul); }), 0x1001u);
    EXPECT_EQ(addressOf([&] { memory->write24(0x1001, 0xFFFFFFul); }), 0x1001u);
    EXPECT_EQ(addressOf([&] { memory->read16_0e(0x1003); }), 0x1003u);
    EXPECT_EQ(addressOf([&] { memory->read16_se(0x1005); }), 0x1005u);
    // The odd check comes before the range check: this address lies past RAM, where an even one
    // would quietly read 0.
    EXPECT_EQ(addressOf([&] { memory->read24(0x120001); }), 0x120001u);
    EXPECT_EQ(addressOf([&] { memory->read16_0e(0x11); }), 0x11u); // before the port is asked
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(ram()[0x1001], 0x66); // nothing written
    EXPECT_EQ(ram()[0x1002], 0x00);

    // Byte accesses and even addresses are never refused.
    memory->write8(0x1001, 0x77u);
    EXPECT_EQ(memory->read8_se(0x1001), 0x77u);
    memory->write16(0x1002, 0x1234ul);
    memory->write24(0x1004, 0x56789Aul);
    EXPECT_EQ(memory->read16_0e(0x1002), 0x1234u);
}

TEST(CpuViewOption, CheckIsTakenAtConstruction) {
    Memory device;
    MemoryForCpu on(device, nullptr, nullptr, nullptr, true);
    // Leaving out the last argument leaves the check off.
    MemoryForCpu off(device, nullptr, nullptr, nullptr);
    EXPECT_TRUE(on.getWarnOddAccess());
    EXPECT_FALSE(off.getWarnOddAccess());
    EXPECT_THROW(on.read16_0e(1), OddAccessException);
    EXPECT_NO_THROW(off.read16_0e(1));
}

TEST(WaitCharge, SlowMemoryFromTheStartOfItsRange) {
    struct Case {
        unsigned long address;
        int size;
        int cycles;
    };
    // The charge follows the start address and the size. Two bytes at 0x0FFFFF cost 1 although the
    // second lies at 0x100000, where the same access costs 4. The slow range starts inside device
    // RAM, which runs on to 0x11FFFF.
    constexpr Case cases[] =
        {
            {0x000000, 1, 1}, {0x0FFFFF, 1, 1}, {0x100000, 1, 2}, {0xFFFFFFFF, 1, 2},
            {0x000000, 2, 1}, {0x0FFFFF, 2, 1}, {0x100000, 2, 4}, {0x1001D6, 2, 4},
            {0x000000, 3, 2}, {0x0FFFFF, 3, 2}, {0x100000, 3, 6}, {0x265722, 3, 6},
            {0x000000, 4, 2}, {0x100000, 4, 6}, // any other size is charged as 24 bits
        };
    // Fails to compile if `waitCycles` can no longer be evaluated at compile time.
    static_assert(MemoryForCpu::waitCycles(0x100000, 2) == 4);
    for (const Case& c : cases) {
        EXPECT_EQ(MemoryForCpu::waitCycles(c.address, c.size), c.cycles)
            << std::hex << c.address << " size " << c.size;
    }
}

} // namespace
