#pragma once

#include "base/throwable.h"
#include "cpu/cpu.h"
#include "isa/assembler.h"
#include "memory/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Stands in for the thread's dispatcher: records every offered call and answers with a fixed
// result, optionally changing the registers as a service would.
class RecordingInterruption : public SystemCallHandler {
public:
    struct Call {
        uint32_t target;
        Register registers;
    };
    struct Log {
        std::vector<Call> calls;
        int result = 0;
        std::function<void(Register*)> service;
    };

    explicit RecordingInterruption(Log* log) : log(log) {}
    int execSystemCall(Register* regs, unsigned long* target) override {
        log->calls.push_back({static_cast<uint32_t>(*target), *regs});
        if (log->service) {
            log->service(regs);
        }
        return log->result;
    }

private:
    Log* log;
};

// A CPU at 0x8000 (fast memory) with its stack at 0x7000, running assembled snippets.
class CpuFixture : public ::testing::Test {
protected:
    static constexpr uint32_t org = 0x8000;

    void SetUp() override {
        current = device.data();
        std::memset(device.data(), 0, Memory::size); // tests call SetUp() again between cases
        timer = CpuTimer{};
        log = RecordingInterruption::Log{};
        cpu = std::make_unique<Cpu>(org, 0x7000, std::make_unique<RecordingInterruption>(&log),
                                    &memory, &timer);
    }

    // Assembles source at `at` into device RAM; returns its size.
    std::size_t load(const std::string& source, uint32_t at = org) {
        Assembler as;
        const bool ok = as.assembleText(".org " + std::to_string(at) + "\n" + source + "\n");
        EXPECT_TRUE(ok) << source << (as.errors().empty() ? "" : "\n" + as.errors()[0]);
        const std::size_t size = as.image().size();
        EXPECT_LE(at + size, Memory::size) << "the snippet runs past device RAM";
        std::memcpy(ram() + at, as.image().data(),
                    at < Memory::size ? std::min(size, Memory::size - at) : 0);
        return size;
    }

    // Runs one instruction; returns the cycles it cost.
    int step() {
        cpu->cycles = 1000;
        cpu->emulate();
        return 1000 - cpu->cycles;
    }

    // What spending a budget leaves behind.
    struct Outcome {
        std::string registers; // the register text of the fault reports
        uint16_t psw = 0;
        uint16_t mdr = 0;
        int32_t cycles = 0;
        uint64_t count = 0;
        std::vector<unsigned char> memory;
        bool faulted = false;
    };
    // Spends budget through run(), or one emulate() at a time while it lasts; keeps device
    // memory [from, to).
    Outcome spend(bool stepping, int budget, uint32_t from, uint32_t to) {
        Outcome o;
        cpu->cycles = budget;
        try {
            if (stepping) {
                while (cpu->cycles > 0) {
                    cpu->emulate();
                }
            } else {
                cpu->run();
            }
        } catch (const TavikoException& e) {
            o.faulted = true;
            EXPECT_STREQ(e.getRegisterString(), registerText(cpu->registers).c_str());
        }
        o.registers = registerText(cpu->registers);
        o.psw = cpu->registers.psw;
        o.mdr = cpu->registers.mdr;
        o.cycles = cpu->cycles;
        o.count = cpu->getInstructionCount();
        o.memory.assign(ram() + from, ram() + to);
        return o;
    }
    static void expectSame(const Outcome& a, const Outcome& b) {
        EXPECT_EQ(a.registers, b.registers);
        EXPECT_EQ(a.psw, b.psw);
        EXPECT_EQ(a.mdr, b.mdr);
        EXPECT_EQ(a.cycles, b.cycles);
        EXPECT_EQ(a.count, b.count);
        EXPECT_EQ(a.faulted, b.faulted);
        EXPECT_TRUE(a.memory == b.memory);
    }

public:
    static std::string registerText(const Register& r) {
        char text[Register::textSize];
        r.toString(text);
        return text;
    }

    // The running test's device RAM: the case tables' lambdas reach it without a capture.
    static unsigned char* ram() { return current; }
    static uint32_t ram24(uint32_t a) {
        return ram()[a] | ram()[a + 1] << 8 | static_cast<uint32_t>(ram()[a + 2]) << 16;
    }
    static void put24(uint32_t a, uint32_t v) {
        ram()[a] = static_cast<uint8_t>(v);
        ram()[a + 1] = static_cast<uint8_t>(v >> 8);
        ram()[a + 2] = static_cast<uint8_t>(v >> 16);
    }

protected:
    static inline unsigned char* current = nullptr;
    Memory device; // this test's own device RAM
    MemoryForCpu memory{device, nullptr, nullptr, nullptr};
    CpuTimer timer; // off until a test turns it on
    RecordingInterruption::Log log;
    std::unique_ptr<Cpu> cpu;
};
