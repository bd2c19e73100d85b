// The file, BIOS and system services as a thread reaches them: through its dispatcher, on a
// machine whose virtual root is a real folder (files, a sub-folder, a link out of it) next to
// one that stands for the rest of the host. The input is a list of operations:
//   0, 1: RAVuz: a 20-byte X86Reg image (at 0x1000, or cut by the end of device RAM with
//         bit 3), then two length-prefixed strings at 0:2000 and 0:3000; with bit 2 DS:DX and
//         DS:SI name the first and ES:DI the second;
//   2:    a BIOS call (d0 from the groups' functions) or, with bit 2, a system call below 0x400,
//         with d1, d2, a0 and a1 from the input;
//   3:    the ticks and one slice for the threads the services started (timers, players).
// Property: no sanitizer report and no exception but a device fault leaves a service; nothing
// outside the root changes and no file appears beside it; the registers stay 24-bit.
#include "base/throwable.h"
#include "cpu/cpu.h"
#include "directory/unixdirectory.h"
#include "main/taviko.h"
#include "memory/memory.h"
#include "memory/tavaddress.h"
#include "ravuz/x86reg.h"
#include "support.h"
#include "tavsys/interruption.h"
#include "thread/thread.h"

#include <filesystem>
#include <map>
#include <string>

namespace {

constexpr unsigned long image = 0x1000;
constexpr unsigned long text1 = 0x2000;
constexpr unsigned long text2 = 0x3000;
constexpr uint32_t biosCalls[] = {0x117,   0x217, 0xB18, 0x11A,  0x31A, 0x11C, 0x21C, 0x1011C,
                                  0x1021C, 0x21D, 0x51D, 0x101D, 0x81D, 0xB1D, 0x31D, 0x119};

struct Input {
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
    uint32_t u24() { return u16() | static_cast<uint32_t>(byte()) << 16; }
    std::string text() {
        std::string s;
        for (uint8_t n = byte(); n > 0 && at < size; --n) {
            s.push_back(static_cast<char>(byte()));
        }
        return s;
    }
};

// Every name below dir with its type and content.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        tree[e.path().string()] = e.is_symlink()     ? "link " + fs::read_symlink(e).string()
                                  : e.is_directory() ? "dir"
                                                     : fuzz::ScratchDir::read(e.path().string());
    }
    return tree;
}

struct World {
    fuzz::ScratchDir dir;
    std::string root = dir.path("root");
    std::map<std::string, std::string> outside;

    World() {
        dir.mkdir("outside");
        dir.write("outside/secret.txt", "secret");
        outside = snapshot(dir.root() + "/outside");
    }
    // The root as every input finds it.
    void reset() const {
        std::filesystem::remove_all(root);
        dir.mkdir("root/sub");
        dir.write("root/a.txt", "hello");
        dir.write("root/sub/b.dat", std::string(600, 'b'));
        dir.link("root/out", "../outside");
    }
};

const World& world() {
    static const World w;
    return w;
}

void putText(MemoryForInside& mem, unsigned long at, const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        mem.write8(at + i, static_cast<unsigned char>(s[i]));
    }
    mem.write8(at + s.size(), 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const World& w = world();
    w.reset();
    UnixDirectory root(w.root.c_str());
    Taviko taviko(&root, Option(), nullptr);
    MemoryForInside& mem = *taviko.getSystemAddress()->memory;
    mem.write8(0x8000, 0xFE); // rts: what the timers' and the program's threads run into
    taviko.startMainThread(0x8000);
    Input in{data, size};
    for (int op = 0; op < 24 && in.at < in.size && taviko.getMainThread() != nullptr; ++op) {
        Cpu& cpu = taviko.getMainThread()->getCpu();
        const uint8_t kind = in.byte();
        Register regs = cpu.registers;
        unsigned long target = Interruption::romServiceEntry;
        switch (kind & 3) {
        case 0:
        case 1: {
            const unsigned long at = (kind & 8) ? Memory::size - 1 - (kind >> 4) : image;
            for (std::size_t i = 0; i < X86Reg::size; ++i) {
                mem.write8(at + i, in.byte());
            }
            if (kind & 4) {
                X86Reg r(mem, at);
                r.write_DS(0);
                r.write_DX(text1);
                r.write_SI(text1);
                r.write_ES(0);
                r.write_DI(text2);
            }
            putText(mem, text1, in.text());
            putText(mem, text2, in.text());
            regs.d0 = 0x14;
            regs.a0 = static_cast<uint32_t>(at);
            break;
        }
        case 2:
            if (kind & 4) {
                target = in.byte() * 4u;
            } else {
                regs.d0 = biosCalls[in.byte() % std::size(biosCalls)];
            }
            regs.d1 = in.u24();
            regs.d2 = in.u24();
            regs.a0 = in.u24();
            regs.a1 = in.u24();
            break;
        default: {
            // Every tick at once, so that a short run reaches the 4 and 1 Hz timers, then the
            // machine's own slice.
            taviko.interrupt64Hz();
            taviko.interrupt4Hz();
            taviko.interrupt1Hz();
            taviko.runSlice();
            continue;
        }
        }
        try {
            const int served = cpu.interruption->execSystemCall(&regs, &target);
            fuzz::require(served == 1 || served == 2, "the dispatcher serves its entries");
        } catch (const TavikoException&) {
            continue; // a device fault: the thread would end
        }
        for (const uint32_t v :
             {regs.d0, regs.d1, regs.d2, regs.d3, regs.a0, regs.a1, regs.a2, regs.a3}) {
            fuzz::require(v <= 0xFFFFFF, "registers stay 24-bit");
        }
        if (taviko.getMainThread() != nullptr) {
            taviko.getMainThread()->getCpu().registers = regs;
        }
    }
    taviko.closeAllThread();
    taviko.endProgramFiles();
    if (snapshot(w.dir.root() + "/outside") != w.outside) {
        fuzz::fail("a file outside the root changed");
    }
    for (const auto& e : std::filesystem::directory_iterator(w.dir.root())) {
        const std::string name = e.path().filename().string();
        fuzz::require(name == "root" || name == "outside",
                      "a new host file beside the root: " + fuzz::show(name));
    }
    return 0;
}
