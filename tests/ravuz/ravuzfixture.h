/*
 * Runs DOS calls on a machine held in memory whose files live in a temporary directory. A test
 * fills an X86 with register values; call writes it into device RAM, points a0 at it, runs the
 * interrupt and reads the registers back from the same place. Strings are stored with putText
 * first, and the registers carry their addresses. Handles, searches, the DTA address and the clock
 * belong to the machine and last from call to call within a test, while googletest builds a new
 * fixture for each test. The host side is checked through snapshot, exists and TempDir::read.
 */
#pragma once

#include "base/register.h"
#include "directory/directoryconverter.h"
#include "directory/tavikodirectory.h"
#include "directory/unixdirectory.h"
#include "host/common/unixfindfile.h"
#include "memory/memory.h"
#include "memory/memoryinside.h"
#include "ravuz/fdmgr.h"
#include "ravuz/ravuz.h"
#include "ravuz/x86reg.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

// A machine as RAVuz sees it, over a virtual root "root" in a temporary directory whose other
// entries stand for the rest of the host.
class TestMachine : public DosMachine {
public:
    explicit TestMachine(const std::string& rootPath)
        : memory(ram), root(rootPath.c_str()), device(&root) {}

    MemoryForInside& getDosMemory() override { return memory; }
    TavikoDirectory& getTavikoDirectory() override { return device; }
    UnixDirectory& getLocalDirectory() override { return root; }
    FDMgr& getFDMgr() override { return fd; }
    FindFileTable& getFindFileTable() override { return finds; }
    unsigned long getDtaAddress() const override { return dta; }
    void setDtaAddress(unsigned long address) override { dta = address; }
    unsigned long getPspAddress() const override { return psp; }
    // A fixed time that a test sets through clock, so results do not depend on when the test runs.
    std::tm getLocalTime() const override { return clock; }
    std::unique_ptr<SDFindFile> createSDFindFile(const char* pattern,
                                                 unsigned char attrib) override {
        std::string rootText;
        root.getReplacePath(rootText);
        return std::make_unique<UnixFindFile>(pattern, attrib, rootText);
    }

    // Members are built in this order: memory is made from ram and device takes the address of
    // root, so each has to come after the one it uses.
    Memory ram;
    MemoryForInside memory;
    UnixDirectory root;
    TavikoDirectory device;
    FDMgr fd;
    FindFileTable finds;
    // Find results are written here, well below the register image at 0x1000, unless a test moves
    // the address.
    unsigned long dta = 0x80;
    unsigned long psp = 0x54321;
    std::tm clock{};
};

// The register image as plain values.
struct X86 {
    // Everything defaults to zero, so a test names only the registers its call uses.
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0, cs = 0, cflag = 0;
    bool operator==(const X86&) const = default;
};

// googletest finds this by its name and argument type and uses it to print images that differ.
inline void PrintTo(const X86& r, std::ostream* os) {
    *os << std::hex << "{ax " << r.ax << " bx " << r.bx << " cx " << r.cx << " dx " << r.dx
        << " si " << r.si << " di " << r.di << " ds " << r.ds << " es " << r.es << " cf " << r.cflag
        << "}";
}

// Every name below dir (links not followed) with its type and content: what "unchanged" means.
inline std::map<std::string, std::string> snapshot(const std::string& dir) {
    namespace fs = std::filesystem;
    // Sorted by path, so two snapshots compare equal whatever order the host lists its entries in.
    std::map<std::string, std::string> tree;
    // An error ends the walk without throwing; a directory that cannot be opened gives an empty
    // map.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const fs::path& p = it->path();
        // Asks about the link itself, so a dangling one is recorded by its target text and does
        // not count as missing.
        const auto status = fs::symlink_status(p);
        std::string what;
        if (fs::is_symlink(status)) {
            what = "link " + fs::read_symlink(p).string();
        } else if (fs::is_directory(status)) {
            what = "dir";
        } else {
            // The prefix keeps the kinds apart: a file containing "dir" becomes "file dir" and
            // cannot pass for a directory.
            what = "file " + TempDir::read(p.string());
        }
        tree[p.string()] = what;
    }
    return tree;
}

class RavuzTest : public testing::Test {
protected:
    // The three areas are 0x1000 bytes apart, so a text with its NUL must stay within 4096 bytes
    // or it runs into the next one.
    static constexpr unsigned long image = 0x1000; // the X86Reg image
    static constexpr uint16_t text1 = 0x2000;      // first string or buffer, DS = 0
    static constexpr uint16_t text2 = 0x3000;      // second string (rename), ES = 0

    RavuzTest()
        : rootPath(tmp.mkdir("root")), machine(rootPath), dos(machine, [this] { ++exits; }) {}

    // Pass regs to set or inspect other registers, such as d0 after an exit. Its a0 is overwritten
    // in any case; an image elsewhere needs put and callDosIntr directly.
    X86 call(const X86& in, Register* regs = nullptr) {
        Register own{};
        Register* r = regs != nullptr ? regs : &own;
        r->a0 = image;
        put(in, image);
        dos.callDosIntr(r);
        return get(image);
    }
    void put(const X86& in, unsigned long at) {
        X86Reg r(machine.memory, at);
        r.write_AX(in.ax);
        r.write_BX(in.bx);
        r.write_CX(in.cx);
        r.write_DX(in.dx);
        r.write_SI(in.si);
        r.write_DI(in.di);
        r.write_DS(in.ds);
        r.write_ES(in.es);
        r.write_CS(in.cs);
        r.write_CFLAG(in.cflag);
    }
    X86 get(unsigned long at) {
        X86Reg r(machine.memory, at);
        // The braces fill X86 by position, so the reads must keep the order of its members.
        return X86{r.read_AX(), r.read_BX(), r.read_CX(), r.read_DX(), r.read_SI(),
                   r.read_DI(), r.read_DS(), r.read_ES(), r.read_CS(), r.read_CFLAG()};
    }
    // Bytes at a device address, a NUL after them.
    void putText(unsigned long at, const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            machine.memory.write8(at + i, static_cast<unsigned char>(bytes[i]));
        }
        machine.memory.write8(at + bytes.size(), 0);
    }
    std::string getBytes(unsigned long at, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) {
            out.push_back(static_cast<char>(machine.memory.read8_u(at + i)));
        }
        return out;
    }
    std::string getText(unsigned long at) {
        std::string out;
        // Stops at the end of RAM when no NUL comes first.
        for (unsigned long i = at; i < Memory::size; ++i) {
            const auto c = static_cast<char>(machine.memory.read8_u(i));
            if (c == '\0') {
                break;
            }
            out.push_back(c);
        }
        return out;
    }
    // The call AH with a path at DS:DX (and DS:SI).
    X86 withPath(uint8_t ah, const std::string& path, uint8_t al = 0, uint16_t cx = 0) {
        putText(text1, path);
        return call(
            X86{.ax = static_cast<uint16_t>(ah << 8 | al), .cx = cx, .dx = text1, .si = text1});
    }
    std::string host(const std::string& name) const { return rootPath + "/" + name; }
    bool exists(const std::string& name) const {
        // A dangling link counts as existing, since the link itself is examined. The name is a
        // host name and its case matters.
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(host(name), ec));
    }

    // Order matters: the root is made inside tmp and the machine is built on its path. Destruction
    // runs backwards, so the directory outlives the machine that has files open in it.
    TempDir tmp;
    std::string rootPath;
    TestMachine machine;
    DosIntr dos;
    int exits = 0;
};
