/*
 * Checks find-first (0x4E) and find-next (0x4F) through the record they leave at the current disk
 * transfer address (DTA). Find-first takes a pattern and attribute mask and stores the first match
 * with a reference to a search kept in machine.finds. Find-next gets no pattern: it follows the
 * reference in the current DTA and puts the next match there. Since a program can move the DTA and
 * overwrite the reference, the tests also cover copied, forged and released references, the bound
 * on live searches and a DTA at the end of RAM.
 */
#include "ravuzfixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, int>>; // name, attribute

class RavuzFindTest : public RavuzTest {
protected:
    void SetUp() override {
        tmp.write("root/a.exf", "exf");
        tmp.write("root/B.EXF", "upper");
        tmp.write("root/readme", "r");
        // Eleven characters before the dot do not fit an 8.3 name, so searches report this file as
        // ABCDEF~1.TXT.
        tmp.write("root/abcdefghijk.txt", "fifteen");
        tmp.mkdir("root/sub/deeper");
        tmp.write("root/sub/inner.dat", "i");
    }
    // find-first, then find-next until it fails; the entries in order.
    Entries findAll(const std::string& pattern, uint8_t attrib, int* firstAx = nullptr) {
        putText(text1, pattern);
        X86 out = call(X86{.ax = 0x4E00, .cx = attrib, .dx = text1});
        // AX is taken here because the find-next calls below overwrite out.
        if (firstAx != nullptr) {
            *firstAx = out.ax;
        }
        Entries found;
        while (out.cflag == 0) {
            found.emplace_back(getText(machine.dta + 0x1F),
                               static_cast<int>(machine.memory.read8_u(machine.dta + 0x1E)));
            out = call(X86{.ax = 0x4F00});
            if (found.size() > 100) {
                ADD_FAILURE() << "endless search";
                break;
            }
        }
        return found;
    }
};

TEST_F(RavuzFindTest, PatternsAndAttributes) {
    struct Case {
        const char* pattern;
        uint8_t attrib;
        Entries found;
        int ax; // of find-first
    };
    // Matches come in byte order of the host names: B.EXF before a.exf, and ABCDEF~1.TXT after
    // a.exf because it sorts as abcdefghijk.txt. Matching ignores case, and *.* wants a dot, which
    // leaves out readme. Attribute 0x10 adds directories to the files instead of selecting them
    // alone; without it "sub" is not found.
    const Case cases[] = {
        {"b:\\*.EXF", 0, {{"B.EXF", 0}, {"a.exf", 0}}, 0},
        {"*.*", 0, {{"B.EXF", 0}, {"a.exf", 0}, {"ABCDEF~1.TXT", 0}}, 0},
        {"*", 0, {{"B.EXF", 0}, {"a.exf", 0}, {"ABCDEF~1.TXT", 0}, {"readme", 0}}, 0},
        {"*",
         0x10,
         {{"B.EXF", 0}, {"a.exf", 0}, {"ABCDEF~1.TXT", 0}, {"readme", 0}, {"sub", 0x10}},
         0},
        {"ABCDEF~1.*", 0, {{"ABCDEF~1.TXT", 0}}, 0},
        {"SUB\\*", 0x10, {{"deeper", 0x10}, {"inner.dat", 0}}, 0},
        {"sub\\*", 0x16, {{"deeper", 0x10}, {"inner.dat", 0}}, 0},
        {"\\sub\\?????.*", 0, {{"inner.dat", 0}}, 0},
        {"[ab]*", 0, {{"B.EXF", 0}, {"a.exf", 0}, {"ABCDEF~1.TXT", 0}}, 0},
        {"sub", 0, {}, 2},
        {"sub", 0x10, {{"sub", 0x10}}, 0},
        {"nomatch*", 0x10, {}, 2},
        {"nodir\\*", 0x10, {}, 2},
        {"c:\\*", 0x10, {}, 3},
        {"*\x81", 0x10, {}, 2},
        // The root has no entry of its own, here or through a subdirectory.
        {"\\", 0x10, {}, 2},
        {"..", 0x10, {}, 2},
        {"sub\\.*", 0x10, {{".", 0x10}}, 0},
        {".*", 0x10, {}, 2},
    };
    for (const Case& c : cases) {
        int ax = -1;
        EXPECT_EQ(findAll(c.pattern, c.attrib, &ax), c.found) << c.pattern;
        EXPECT_EQ(ax, c.ax) << c.pattern;
    }
}

TEST_F(RavuzFindTest, DtaRecordOfAFile) {
    // 70000 is 0x11170, too large for 16 bits, so both size words get a value: 0x1170 at 0x1A and
    // 1 at 0x1C.
    const std::string file = tmp.write("root/dated.bin", std::string(70000, 'd'));
    std::tm when{};
    when.tm_year = 2005 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 1;
    when.tm_hour = 13;
    when.tm_min = 45;
    when.tm_sec = 31;
    // Lets mktime decide about daylight saving, so the file time reads 13:45:31 in the local zone.
    when.tm_isdst = -1;
    const std::time_t t = std::mktime(&when);
    const struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // The record ends at 0x2B; the filler shows which bytes find-first leaves alone, inside the
    // record and after it.
    for (unsigned long i = 0; i < 0x30; ++i) {
        machine.memory.write8(machine.dta + i, 0xEE);
    }
    putText(text1, "DATED.BIN");
    const X86 out = call(X86{.ax = 0x4E00, .dx = text1});
    ASSERT_EQ(out.cflag, 0);
    EXPECT_EQ(out.ax, 0);
    const unsigned long d = machine.dta;
    EXPECT_NE(machine.memory.read32(d), 0u);                 // the search reference
    EXPECT_EQ(getBytes(d + 4, 18), std::string(18, '\xEE')); // reserved bytes stay
    // Little-endian time, then date. Time is 13<<11 | 45<<5 | 31/2 = 0x6DAF, with the seconds
    // halved; date is (2005-1980)<<9 | 3<<5 | 1 = 0x3261.
    EXPECT_EQ(getBytes(d + 0x16, 4), "\xAF\x6D\x61\x32");
    EXPECT_EQ(machine.memory.read16_u(d + 0x1A), 70000u & 0xFFFF);
    EXPECT_EQ(machine.memory.read16_u(d + 0x1C), 1u);
    EXPECT_EQ(machine.memory.read8_u(d + 0x1E), 0u);
    EXPECT_EQ(getBytes(d + 0x1F, 13), std::string("dated.bin\0\0\0\0", 13));
    EXPECT_EQ(machine.memory.read8_u(d + 0x2C), 0xEEu); // nothing past the record
}

TEST_F(RavuzFindTest, DateAndTimePacking) {
    // A stub that finds nothing lets the packing be tested without a directory.
    struct Probe : SDFindFile {
        Probe() : SDFindFile("", 0) {}
        int findFirst() override { return 1; }
        int findNext() override { return 1; }
    };
    // The year field has seven bits counted from 1980, so 2107 is the last that fits: 127<<9 |
    // 12<<5 | 31 = 0xFF9F.
    const struct {
        int y, mo, d, h, mi, s;
        uint16_t date, time;
    } cases[] = {
        {2005, 3, 1, 13, 45, 31, 0x3261, 0x6DAF},
        {1980, 1, 1, 0, 0, 0, 0x0021, 0x0000},
        {2107, 12, 31, 23, 59, 59, 0xFF9F, 0xBF7D},
    };
    for (const auto& c : cases) {
        Probe p;
        p.setDate(c.y, c.mo, c.d);
        p.setTime(c.h, c.mi, c.s);
        EXPECT_EQ(p.getDta().date, c.date) << c.y;
        EXPECT_EQ(p.getDta().time, c.time) << c.y;
    }
}

TEST_F(RavuzFindTest, FindNextEndsAndStaysEnded) {
    putText(text1, "*.txt");
    EXPECT_EQ(call(X86{.ax = 0x4E00, .dx = text1}).cflag, 0);
    for (int i = 0; i < 3; ++i) {
        const X86 out = call(X86{.ax = 0x4F00});
        // One file matches, so nothing is left for find-next. Error 2, not 3, shows that the
        // search is exhausted but still known.
        EXPECT_EQ(out.ax, 2);
        EXPECT_EQ(out.cflag, 1);
    }
}

TEST_F(RavuzFindTest, OnlyLiveSearchesOfThisMachineAreFollowed) {
    // No find-first yet: reference 0.
    X86 out = call(X86{.ax = 0x4F00});
    EXPECT_EQ(out.ax, 3);
    EXPECT_EQ(out.cflag, 1);

    putText(text1, "*");
    ASSERT_EQ(call(X86{.ax = 0x4E00, .dx = text1}).cflag, 0);
    const uint32_t reference = machine.memory.read32(machine.dta);
    // Forged references are refused; the true one still works.
    for (const uint32_t forged : {reference + 1, reference ^ 0x80000000u, 0xFFFFFFFFu, 0u}) {
        machine.memory.write32(machine.dta, forged);
        out = call(X86{.ax = 0x4F00});
        EXPECT_EQ(out.ax, 3) << forged;
        EXPECT_EQ(out.cflag, 1);
    }
    machine.memory.write32(machine.dta, reference);
    EXPECT_EQ(call(X86{.ax = 0x4F00}).cflag, 0);

    // The program ended: its searches are gone.
    machine.finds.releaseAll();
    // The DTA still holds the true reference, which now names a released search.
    out = call(X86{.ax = 0x4F00});
    EXPECT_EQ(out.ax, 3);
}

TEST_F(RavuzFindTest, ASearchFollowsItsDta) {
    putText(text1, "*");
    ASSERT_EQ(call(X86{.ax = 0x4E00, .dx = text1}).cflag, 0); // B.EXF into the first DTA
    const unsigned long first = machine.dta;
    call(X86{.ax = 0x1A00, .dx = 0x400});
    putText(text1, "sub\\*");
    ASSERT_EQ(call(X86{.ax = 0x4E00, .cx = 0x10, .dx = text1}).cflag, 0);
    EXPECT_EQ(getText(0x400 + 0x1F), "deeper");
    // find-next on the first search, written into whichever DTA is current.
    machine.memory.write32(0x400, machine.memory.read32(first));
    // The copied reference, not the address, decides which search goes on: the first one continues
    // after B.EXF, into the DTA at 0x400.
    ASSERT_EQ(call(X86{.ax = 0x4F00}).cflag, 0);
    EXPECT_EQ(getText(0x400 + 0x1F), "a.exf");
    EXPECT_EQ(getText(first + 0x1F), "B.EXF");
    // A new find-first on a DTA releases its previous search.
    EXPECT_EQ(machine.finds.size(), 2u);
    machine.memory.write32(0x400, machine.memory.read32(first));
    putText(text1, "readme");
    ASSERT_EQ(call(X86{.ax = 0x4E00, .dx = text1}).cflag, 0);
    // Still two: find-first released the search named by the reference it found in the DTA, then
    // added its own. The sub search lives on although no DTA refers to it now.
    EXPECT_EQ(machine.finds.size(), 2u);
    machine.dta = first;
    EXPECT_EQ(call(X86{.ax = 0x4F00}).ax, 3); // the first search went with it
}

TEST_F(RavuzFindTest, SearchesAreBounded) {
    putText(text1, "*");
    for (unsigned long i = 0; i < 3 * FindFileTable::maxSearches; ++i) {
        // Steps of 0x40 exceed the 0x2C-byte record, so no DTA overlaps another and the searches
        // pile up until older ones must give way.
        machine.dta = 0x10000 + i * 0x40;
        ASSERT_EQ(call(X86{.ax = 0x4E00, .dx = text1}).cflag, 0);
    }
    EXPECT_EQ(machine.finds.size(), FindFileTable::maxSearches);
    // The newest still answers.
    EXPECT_EQ(call(X86{.ax = 0x4F00}).cflag, 0);
}

TEST_F(RavuzFindTest, DtaAtTheEndOfDeviceRam) {
    machine.dta = Memory::size - 0x20;
    putText(text1, "*");
    const X86 out = call(X86{.ax = 0x4E00, .dx = text1});
    EXPECT_EQ(out.cflag, 0);
    // Offset 0x1F is the last byte of RAM here, so just the first letter of B.EXF is stored.
    EXPECT_EQ(getBytes(Memory::size - 0x20 + 0x1F, 1), "B");
    machine.dta = Memory::size - 2; // only part of the reference fits
    EXPECT_EQ(call(X86{.ax = 0x4E00, .dx = text1}).cflag, 0);
    call(X86{.ax = 0x4F00});
    machine.dta = Memory::size; // none of it
    EXPECT_EQ(call(X86{.ax = 0x4E00, .dx = text1}).cflag, 0);
    // With nowhere to store the reference, find-first succeeds but its search cannot be continued.
    EXPECT_EQ(call(X86{.ax = 0x4F00}).ax, 3);
    // Three find-firsts leave three searches: none met a live reference at its DTA to release.
    EXPECT_EQ(machine.finds.size(), 3u);
}

} // namespace
