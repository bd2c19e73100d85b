// The interpreter's slice loop against single steps. The input sets the registers, the flags,
// the budget, where the program lies (fast RAM, the very end of device RAM, slow memory, over
// the LCD ports), where the address registers point, the on-chip timer, the odd-access check,
// a return watch, an observer and what a scripted service does on each jsr (An); the rest is
// the program. Property: run(), called until the budget is spent or the watch is reached,
// leaves the same registers, budget, instruction count, fault, service calls, observed pcs,
// timer, LCD port and device memory as emulate() one instruction at a time.
#include "cpu/cpu.h"
#include "base/throwable.h"
#include "lcd/cmlcd.h"
#include "lcd/fakelcd.h"
#include "lcd/port.h"
#include "support.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

constexpr std::size_t registerBytes = 28; // d0-a3 (3 bytes each), psw, mdr
constexpr std::size_t scriptEntries = 4;
constexpr std::size_t headerSize = registerBytes + 3 + scriptEntries * 4;
constexpr std::size_t maxProgram = 1024;

struct Input {
    const uint8_t* data;
    std::size_t size;
    uint8_t at(std::size_t i) const { return i < size ? data[i] : 0; }
    uint32_t u16(std::size_t i) const { return at(i) | at(i + 1) << 8; }
    uint32_t u24(std::size_t i) const { return u16(i) | static_cast<uint32_t>(at(i + 2)) << 16; }
};

// What a service does on its n-th call: the dispatcher's result, and optionally a new pc, lent
// cycles or a result in d0. Calls past the script are ordinary calls.
class ScriptedService : public SystemCallHandler {
public:
    struct Seen {
        uint32_t target;
        Register registers;
        int32_t cycles;
    };

    ScriptedService(const Input& in, uint32_t start) : in(in), start(start) {}
    int execSystemCall(Register* regs, unsigned long* target) override {
        seen.push_back({static_cast<uint32_t>(*target), *regs, cpu->cycles});
        const std::size_t n = seen.size() - 1;
        if (n >= scriptEntries) {
            return 0;
        }
        const std::size_t e = registerBytes + 3 + n * 4;
        const uint8_t what = in.at(e);
        const uint32_t value = in.u16(e + 1);
        if (what & 0x04) {
            regs->pc = start + (value & 0x3FF);
        }
        if (what & 0x08) {
            cpu->cycles += in.at(e + 3); // a service may lend the thread time
        }
        if (what & 0x10) {
            regs->d0 = value;
        }
        return what % 3;
    }

    Cpu* cpu = nullptr;
    std::vector<Seen> seen;

private:
    const Input& in;
    uint32_t start;
};

// The machine's ports, with the display behind them made at the first access: a display costs
// more to make than most runs.
class LazyPort : public MemoryOverlay {
public:
    explicit LazyPort(FakeMachine& machine)
        : MemoryOverlay(LcdPort::ctrlPortBegin, LcdPort::portEnd), machine(machine) {}

    bool read8(unsigned long a, unsigned char* out) override { return port().read8(a, out); }
    bool read16(unsigned long a, unsigned short* out) override { return port().read16(a, out); }
    bool read24(unsigned long a, unsigned long* out) override { return port().read24(a, out); }
    bool write8(unsigned long a, unsigned char v) override { return port().write8(a, v); }
    bool write16(unsigned long a, unsigned short v) override { return port().write16(a, v); }
    bool write24(unsigned long a, unsigned long v) override { return port().write24(a, v); }

    // Where the LCD controller's addressing was left: nowhere when no port was touched.
    std::string where() const {
        if (!real) {
            return "untouched";
        }
        const LcdPort& p = *real->getLcdPort();
        return std::to_string(p.getColumn()) + "," + std::to_string(p.getRow());
    }

private:
    Port& port() {
        if (!real) {
            machine.sdlcd = &host;
            lcd = std::make_unique<CMLcd>(&machine);
            machine.cmlcd = lcd.get();
            real = std::make_unique<Port>(lcd.get(), nullptr);
        }
        return *real;
    }

    FakeMachine& machine;
    FakeLcd host;
    std::unique_ptr<CMLcd> lcd;
    std::unique_ptr<Port> real;
};

// The pcs an observer was shown.
class Trail : public CpuObserver {
public:
    void beforeInstruction(const Cpu& cpu) override { pcs.push_back(cpu.registers.pc); }
    std::vector<uint32_t> pcs;
};

// One machine's worth of what the CPU touches: device RAM, the LCD behind the ports, the timer.
// Its device state is kept between inputs (a fresh 1 MB of RAM for each would cost more than
// the run); everything else is made anew, and the RAM cleared.
struct World {
    FakeMachine machine;
    std::unique_ptr<MemoryForCpu> memory;
    LazyPort* port = nullptr;
    CpuTimer timer;
    std::unique_ptr<Cpu> cpu;
    ScriptedService* service = nullptr;
    Trail trail;

    struct Outcome {
        Register registers;
        int32_t cycles;
        uint64_t count;
        std::string fault;
        bool halfTick;
        std::string lcdPort;
    };

    void run(const Input& in, bool stepping, Outcome& out) {
        cpu.reset();
        memory.reset();
        std::memset(machine.ram().data(), 0, Memory::size);
        machine.options().set_anti_alias(false);
        machine.options().set_after_image(false);
        trail.pcs.clear();
        timer = CpuTimer{};
        const uint8_t mode = in.at(registerBytes + 2);
        auto lazy = std::make_unique<LazyPort>(machine);
        port = lazy.get();
        memory = std::make_unique<MemoryForCpu>(machine.ram(), std::move(lazy), nullptr, nullptr,
                                                (mode & 0x20) != 0);
        timer.setEnabled((mode & 0x10) != 0);

        const std::size_t length = std::min(in.size - std::min(in.size, headerSize), maxProgram);
        uint32_t start = 0x8000;
        switch (mode & 3) {
        case 1: // the program's last byte is the last of device RAM
            start = static_cast<uint32_t>(Memory::size - length);
            break;
        case 2:
            start = MemoryForCpu::slowMemory + 0x100;
            break;
        case 3: // fetched from RAM under the ports' addresses
            start = LcdPort::ctrlPortBegin;
            break;
        default:
            break;
        }
        std::memcpy(machine.ram().data() + start, in.data + headerSize, length);

        auto scripted = std::make_unique<ScriptedService>(in, start);
        service = scripted.get();
        try {
            cpu = std::make_unique<Cpu>(start, 0x7000, std::move(scripted), memory.get(), &timer);
        } catch (const TavikoException&) {
            fuzz::fail("a CPU at an even stack faults");
        }
        service->cpu = cpu.get();
        if (mode & 0x40) {
            cpu->setReturnWatch(start, 0x7000);
        }
        if (mode & 0x80) {
            cpu->setObserver(&trail);
        }
        Register& r = cpu->registers;
        uint32_t* const regs[] = {&r.d0, &r.d1, &r.d2, &r.d3, &r.a0, &r.a1, &r.a2, &r.a3};
        for (std::size_t i = 0; i < 8; ++i) {
            *regs[i] = in.u24(i * 3);
        }
        // Address registers near the program, on the ports or at the end of device RAM.
        for (uint32_t* a : {&r.a0, &r.a1, &r.a2}) {
            switch ((mode >> 2) & 3) {
            case 1:
                *a = (start + (*a & 0xFFF)) & 0xFFFFFF;
                break;
            case 2:
                *a = LcdPort::ctrlPortBegin + (*a & 7);
                break;
            case 3:
                *a = static_cast<uint32_t>(Memory::size - 1 - (*a & 0xFFF));
                break;
            default:
                break;
            }
        }
        r.psw = static_cast<uint16_t>(in.u16(24));
        r.mdr = static_cast<uint16_t>(in.u16(26));
        cpu->cycles = static_cast<int32_t>(in.u16(registerBytes) % 4000) - 50;

        try {
            while (cpu->cycles > 0 && !cpu->atReturnWatch()) {
                if (stepping) {
                    cpu->emulate();
                } else {
                    cpu->run();
                }
            }
        } catch (const TavikoException& e) {
            out.fault = std::string(typeid(e).name()) + " " + e.getRegisterString();
        }
        out.registers = r;
        out.cycles = cpu->cycles;
        out.count = cpu->getInstructionCount();
        out.halfTick = timer.getHalfTick();
        out.lcdPort = port->where();
    }
};

std::string text(const Register& r) {
    char buf[Register::textSize];
    r.toString(buf);
    return std::string(buf) + " mdr " + std::to_string(r.mdr) + " psw " + std::to_string(r.psw);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Input in{data, size};
    static World worlds[2];
    World& ran = worlds[0];
    World& stepped = worlds[1];
    World::Outcome o[2];
    ran.run(in, false, o[0]);
    stepped.run(in, true, o[1]);
    const auto differ = [&](const std::string& what, const std::string& a, const std::string& b) {
        if (a != b) {
            fuzz::fail(what + ": run() " + a + ", stepping " + b);
        }
    };
    differ("fault", o[0].fault, o[1].fault);
    differ("registers", text(o[0].registers), text(o[1].registers));
    differ("budget", std::to_string(o[0].cycles), std::to_string(o[1].cycles));
    differ("count", std::to_string(o[0].count), std::to_string(o[1].count));
    differ("timer", std::to_string(o[0].halfTick), std::to_string(o[1].halfTick));
    differ("lcd port", o[0].lcdPort, o[1].lcdPort);
    const auto& a = ran.service->seen;
    const auto& b = stepped.service->seen;
    differ("service calls", std::to_string(a.size()), std::to_string(b.size()));
    for (std::size_t i = 0; i < a.size(); ++i) {
        differ("service call " + std::to_string(i),
               text(a[i].registers) + " -> " + std::to_string(a[i].target) + " at " +
                   std::to_string(a[i].cycles),
               text(b[i].registers) + " -> " + std::to_string(b[i].target) + " at " +
                   std::to_string(b[i].cycles));
    }
    if (ran.trail.pcs != stepped.trail.pcs) {
        fuzz::fail("the observer saw " + std::to_string(ran.trail.pcs.size()) +
                   " pcs under run(), " + std::to_string(stepped.trail.pcs.size()) + " stepping");
    }
    const unsigned char* ra = ran.machine.device->getMemory().data();
    const unsigned char* rb = stepped.machine.device->getMemory().data();
    if (std::memcmp(ra, rb, Memory::size) != 0) {
        std::size_t i = 0;
        while (ra[i] == rb[i]) {
            ++i;
        }
        fuzz::fail("device memory differs first at " + std::to_string(i));
    }
    return 0;
}
