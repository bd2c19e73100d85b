#pragma once

#include "cpu/cpu.h"
#include "input/keybuffer.h"
#include "isa/assembler.h"
#include "main/taviko.h"
#include "memory/memory.h"
#include "memory/tavaddress.h"
#include "thread/thread.h"
#include "wbios/watchdt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

inline std::string registerText(const Register& r) {
    char text[Register::textSize];
    r.toString(text);
    return text;
}

// A whole machine on a pinned clock (5 March 2024, 07:08:09), with snippets assembled into its
// device RAM and run as its threads.
class MachineFixture : public ::testing::Test {
public:
    static constexpr uint32_t org = 0x8000;
    static constexpr int sliceBudget = 14375;

    void SetUp() override { reset(); }

    void reset() {
        taviko.reset();
        std::tm start{};
        start.tm_year = 2024 - 1900;
        start.tm_mon = 2;
        start.tm_mday = 5;
        start.tm_hour = 7;
        start.tm_min = 8;
        start.tm_sec = 9;
        auto c = std::make_unique<PinnedClock>(start);
        clock = c.get();
        taviko = std::make_unique<Taviko>(std::move(c));
    }

    // Assembles source at `at` into device RAM; returns its size.
    std::size_t load(const std::string& source, uint32_t at = org) {
        Assembler as;
        const bool ok = as.assembleText(".org " + std::to_string(at) + "\n" + source + "\n");
        EXPECT_TRUE(ok) << source << (as.errors().empty() ? "" : "\n" + as.errors()[0]);
        const std::size_t size = as.image().size();
        if (ok && at + size <= Memory::size) {
            std::memcpy(ram() + at, as.image().data(), size);
        }
        return size;
    }

    // The program at `at` as the main thread.
    Thread& startMain(uint32_t at = org) {
        taviko->startMainThread(at);
        return *taviko->getMainThread();
    }
    Register& regs() { return taviko->getMainThread()->getCpu().registers; }

    // One slice's turn for every list member; returns the budget left.
    int slice(int budget = sliceBudget) {
        taviko->runThreads(&budget);
        return budget;
    }

    unsigned char* ram() { return taviko->getMemory().data(); }
    MemoryForInside& mem() { return *taviko->getSystemAddress()->memory; }
    uint32_t ram24(uint32_t a) { return static_cast<uint32_t>(mem().read24(a)); }
    uint32_t ram16(uint32_t a) { return static_cast<uint32_t>(mem().read16_u(a)); }
    KeyBuffer& keys() { return *taviko->getKeyBuffer(); }
    ThreadState mainState() { return *taviko->getMainThreadState(); }

    std::unique_ptr<Taviko> taviko;
    PinnedClock* clock = nullptr;
};
