// The named constants that device programs include (examples/include/taviko.inc) against the
// machine: every service number the file names is one the dispatcher serves, every number the
// dispatcher serves has a name, and every tavsys table slot the file names holds its call. The
// service tables of docs/programming.md list the same numbers as the file.

#include "cpu/cpu.h"
#include "directory/unixdirectory.h"
#include "filer/marloini.h"
#include "input/keybuffer.h"
#include "isa/assembler.h"
#include "lcd/fakelcd.h"
#include "lcd/testenv.h"
#include "main/taviko.h"
#include "memory/memoryinside.h"
#include "memory/tavaddress.h"
#include "option/option.h"
#include "support/tempdir.h"
#include "tavsys/interruption.h"
#include "thread/thread.h"
#include "wbios/wbios.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Names = std::map<std::string, int64_t>;

// The .equ names of the include file with their values, as the assembler computes them.
const Names& includeNames() {
    static const Names names = [] {
        const std::string path = std::string(VELMO_SOURCE_DIR) + "/examples/include/taviko.inc";
        Assembler as;
        EXPECT_TRUE(as.assembleFile(path)) << (as.errors().empty() ? path : as.errors().front());
        EXPECT_TRUE(as.image().empty()) << "the include file emits no bytes";
        Names found;
        std::ifstream in(path);
        const std::regex equ(R"(^\s*\.equ\s+([A-Za-z_][A-Za-z0-9_]*)\s*,)");
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            int64_t value = 0;
            if (std::regex_search(line, m, equ) && as.symbol(m[1].str(), &value)) {
                found[m[1].str()] = value;
            }
        }
        return found;
    }();
    return names;
}

int64_t named(const std::string& name) {
    const auto it = includeNames().find(name);
    EXPECT_NE(it, includeNames().end()) << name;
    return it != includeNames().end() ? it->second : -1;
}

// The names that begin with prefix, by value; two names for one number are a slip.
std::map<int64_t, std::string> byValue(const std::string& prefix) {
    std::map<int64_t, std::string> out;
    for (const auto& [name, value] : includeNames()) {
        if (name.rfind(prefix, 0) == 0) {
            const auto [it, added] = out.emplace(value, name);
            EXPECT_TRUE(added) << name << " and " << it->second << " name the same number";
        }
    }
    EXPECT_FALSE(out.empty()) << prefix;
    return out;
}

// A machine with a virtual root (so that its threads have the file services), whose main
// thread makes one call at a time through the dispatcher.
class Reference : public ::testing::Test {
protected:
    static constexpr uint32_t org = 0x8000;
    static constexpr uint32_t stack = 0x7000;
    static constexpr uint32_t block = 0x9100;  // LCD parameter block, X86 register image
    static constexpr uint32_t melody = 0x9200; // two notes and the end mark
    static constexpr uint32_t sentinel = 0x5A5A5A;

    void SetUp() override {
        options.set_root_directory(root.root().c_str());
        directory = std::make_unique<UnixDirectory>(root.root().c_str());
        taviko = std::make_unique<Taviko>(directory.get(), options, &ini);
        taviko->setSDLcd(&lcd);
        log = std::make_unique<CapturedLog>(Log::LogLevel::Warning);
        taviko->startMainThread(org);
        Assembler as;
        ASSERT_TRUE(as.assembleText(".org " + std::to_string(org) + "\njsr (a2)\nnop\n"));
        for (std::size_t i = 0; i < as.image().size(); ++i) {
            mem().write8(org + i, as.image()[i]);
        }
        const uint8_t notes[] = {35, 0x11, 35, 0x11, 0xFF, 0xFF};
        for (std::size_t i = 0; i < sizeof notes; ++i) {
            mem().write8(melody + i, notes[i]);
        }
    }

    MemoryForInside& mem() { return *taviko->getSystemAddress()->memory; }
    Thread& main() { return *taviko->getMainThread(); }
    Register& regs() { return main().getCpu().registers; }

    // jsr (a2) to target with the registers r, from a running main thread.
    Register call(uint32_t target, Register r) {
        *taviko->getMainThreadState() = threadstate::running;
        r.a2 = target;
        r.a3 = stack - 4;
        r.pc = org;
        mem().write24(stack - 4, 0x123456); // what a ROM call restores a2 from
        regs() = r;
        main().getCpu().cycles = 1000;
        main().getCpu().emulate();
        return regs();
    }

    // Whether the dispatcher served a call: its group did not log that it has no such number.
    bool servedWithoutWarning(uint32_t target, const Register& r, const char* warning) {
        const std::size_t before = log->text().size();
        call(target, r);
        return log->text().find(warning, before) == std::string::npos;
    }

    bool tavsysServed(uint32_t number) {
        taviko->getKeyBuffer()->flush();
        return servedWithoutWarning(number, Register{}, "doesn't support this tavsys system call");
    }

    bool lcdServed(uint32_t number) {
        mem().write16(block, static_cast<uint16_t>(number));
        Register r;
        r.d0 = static_cast<uint32_t>(named("GROUP_LCD"));
        r.a0 = block;
        return servedWithoutWarning(static_cast<uint32_t>(named("ROM_ENTRY")), r,
                                    "doesn't support this LCD interrupt");
    }

    bool ravuzServed(uint32_t ah) {
        for (uint32_t i = 0; i < 20; ++i) {
            mem().write8(block + i, 0);
        }
        mem().write8(block + 1, static_cast<uint8_t>(ah));
        Register r;
        r.d0 = static_cast<uint32_t>(named("GROUP_RAVUZ"));
        r.a0 = block;
        return servedWithoutWarning(static_cast<uint32_t>(named("ROM_ENTRY")), r,
                                    "doesn't support this RAVuz");
    }

    // The BIOS logs nothing for a function it lacks: a call counts as served when it changed
    // a register, the thread's state, the tone settings or the thread list.
    bool biosServed(uint32_t d0) {
        const auto rom = static_cast<uint32_t>(named("ROM_ENTRY"));
        Register tone;
        tone.d0 = static_cast<uint32_t>(named("BIOS_BUZZINIT"));
        tone.d1 = 1;
        tone.d2 = 1; // tempo 1: a melody of two notes outlives its first two blocks
        call(rom, tone);
        taviko->getKeyBuffer()->flush();
        const BiosIntr& bios = *main().getInterruption().getBiosIntr();
        const std::size_t members = taviko->getThreadList()->size();
        Register r;
        r.d0 = d0;
        r.d1 = r.d2 = r.d3 = r.a1 = sentinel;
        r.a0 = melody;
        const Register after = call(rom, r);
        return after.d0 != r.d0 || after.d1 != r.d1 || after.d2 != r.d2 || after.d3 != r.d3 ||
               after.a0 != r.a0 || after.a1 != r.a1 ||
               *taviko->getMainThreadState() != threadstate::running ||
               bios.getBuzzerVolume() != 1 || bios.getBuzzerTempo() != 1 ||
               taviko->getThreadList()->size() != members;
    }

    TempDir root;
    Option options;
    MarloIni ini;
    FakeLcd lcd;
    std::unique_ptr<UnixDirectory> directory;
    std::unique_ptr<Taviko> taviko;
    std::unique_ptr<CapturedLog> log; // after the machine, which sets up the log its own way
};

TEST_F(Reference, TavsysNumbersAreTheServedOnes) {
    const auto names = byValue("TAV_");
    for (const auto& [number, name] : names) {
        EXPECT_TRUE(tavsysServed(static_cast<uint32_t>(number))) << name;
    }
    for (uint32_t n = 0; n < 0x400; ++n) {
        if (tavsysServed(n)) {
            EXPECT_TRUE(names.count(n)) << "tavsys 0x" << std::hex << n << " has no name";
        }
    }
}

TEST_F(Reference, SlotsHoldTheirCalls) {
    int slots = 0;
    for (const auto& [name, address] : includeNames()) {
        if (name.rfind("SLOT_", 0) == 0) {
            ++slots;
            const int64_t number = named("TAV_" + name.substr(5));
            EXPECT_EQ(mem().read24(static_cast<unsigned long>(address)), number) << name;
        }
    }
    EXPECT_GT(slots, 0);
    for (const char* n : {"2", "3"}) {
        EXPECT_EQ(
            mem().read24(static_cast<unsigned long>(named(std::string("TAVSYS_SUBTABLE_") + n))),
            named(std::string("TAVSYS_SLOTS_") + n))
            << n;
    }
    EXPECT_EQ(mem().read24(static_cast<unsigned long>(named("TAVSYS_SLOTS"))), named("TAV_KEYIN"));
}

TEST_F(Reference, LcdNumbersAreTheServedOnes) {
    const auto names = byValue("LCD_");
    for (const auto& [number, name] : names) {
        EXPECT_TRUE(lcdServed(static_cast<uint32_t>(number))) << name;
    }
    for (uint32_t n = 0; n <= 0xFFFF; ++n) {
        if (lcdServed(n)) {
            EXPECT_TRUE(names.count(n)) << "LCD function " << n << " has no name";
        }
    }
}

TEST_F(Reference, RavuzFunctionsAreTheServedOnes) {
    const auto names = byValue("DOS_");
    for (const auto& [ah, name] : names) {
        EXPECT_TRUE(ravuzServed(static_cast<uint32_t>(ah))) << name;
    }
    for (uint32_t ah = 0; ah <= 0xFF; ++ah) {
        if (ravuzServed(ah)) {
            EXPECT_TRUE(names.count(ah)) << "RAVuz function 0x" << std::hex << ah << " has no name";
        }
    }
}

TEST_F(Reference, BiosFunctionsAreTheServedOnes) {
    const auto names = byValue("BIOS_");
    for (const auto& [d0, name] : names) {
        EXPECT_TRUE(biosServed(static_cast<uint32_t>(d0))) << name;
    }
    // Every function of every BIOS group, for the program and the system timers alike.
    for (const uint32_t high : {0x0u, 0x10000u}) {
        for (uint32_t group : {0x17u, 0x18u, 0x19u, 0x1Au, 0x1Cu, 0x1Du}) {
            for (uint32_t function = 0; function < 0x40; ++function) {
                const uint32_t d0 = high | function << 8 | group;
                if (biosServed(d0)) {
                    EXPECT_TRUE(names.count(d0)) << "BIOS 0x" << std::hex << d0 << " has no name";
                }
            }
        }
    }
}

// The service rows of the reference's tables: "| numbers | `NAME`, ... | ..." where NAME has a
// service prefix. Per prefix, the numbers of the first cell of each row.
std::map<std::string, std::vector<std::pair<int64_t, std::string>>> documentRows() {
    const std::string path = std::string(VELMO_SOURCE_DIR) + "/docs/programming.md";
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    const std::regex row(R"(^\|([^|`]+)\| `((TAV|BIOS|LCD|DOS)_[A-Z0-9_]*)`)");
    const std::regex number(R"(0x[0-9A-Fa-f]+|[0-9]+)");
    std::map<std::string, std::vector<std::pair<int64_t, std::string>>> rows;
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (!std::regex_search(line, m, row)) {
            continue;
        }
        const std::string cell = m[1].str();
        for (auto it = std::sregex_iterator(cell.begin(), cell.end(), number);
             it != std::sregex_iterator(); ++it) {
            rows[m[3].str() + "_"].emplace_back(std::stoll(it->str(), nullptr, 0), line);
        }
    }
    return rows;
}

TEST(ReferenceDocument, ServiceTablesListTheNamedNumbers) {
    const auto rows = documentRows();
    for (const char* prefix : {"TAV_", "BIOS_", "LCD_", "DOS_"}) {
        SCOPED_TRACE(prefix);
        const auto names = byValue(prefix);
        ASSERT_TRUE(rows.count(prefix));
        std::set<int64_t> listed;
        for (const auto& [value, line] : rows.at(prefix)) {
            EXPECT_TRUE(names.count(value)) << "the reference lists " << value
                                            << ", which the include file does not name: " << line;
            listed.insert(value);
        }
        for (const auto& [value, name] : names) {
            EXPECT_TRUE(listed.count(value)) << name << " is missing from the reference";
        }
    }
}

} // namespace
