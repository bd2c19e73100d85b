/*
 * Runs DOS calls against the fixture's machine and compares registers, handles and host files with
 * exact values. Calls that depend only on machine state are compared as whole register images, so
 * a register changed by mistake fails as well. File calls are tables of Step rows that
 * RavuzScenario::run issues in order; rows share handles, file positions and files, so moving or
 * removing one can change what later rows should expect. The host files are then read directly,
 * past the device. The permission scenario runs in a forked child, and the errno mapping is tested
 * without a machine.
 */
#include "ravuzfixture.h"

#include "ravuz/doserror.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Functions whose results depend only on the machine: the whole image before and after.
TEST_F(RavuzTest, RegisterOnlyFunctions) {
    // struct tm counts years from 1900 and months from 0, so month 11 has to come back as 12.
    machine.clock.tm_year = 2026 - 1900;
    machine.clock.tm_mon = 11;
    machine.clock.tm_mday = 15;
    machine.clock.tm_wday = 2;
    machine.clock.tm_hour = 14;
    machine.clock.tm_min = 5;
    machine.clock.tm_sec = 59;
    // Both addresses have different high and low parts, so a swap or a lost half shows in ES and
    // BX.
    machine.dta = 0x0A1234;
    machine.psp = 0x054321;
    // The complete image before the call and the complete image expected after it.
    struct Case {
        const char* name;
        X86 in;
        X86 out;
    };
    // Each register holds a different non-zero value, so one that is cleared, swapped or
    // overwritten differs from the expected image.
    const X86 filled{.ax = 0,
                     .bx = 0x1111,
                     .cx = 0x2222,
                     .dx = 0x3333,
                     .si = 0x4444,
                     .di = 0x5555,
                     .ds = 0x66,
                     .es = 0x77,
                     .cs = 0x88,
                     .cflag = 0};
    auto with = [&](uint16_t ax) {
        X86 r = filled;
        r.ax = ax;
        return r;
    };
    // Works on a copy, so the image passed in stays as it was and each case can edit its own.
    auto set = [](X86 r, auto edit) {
        edit(r);
        return r;
    };
    // An unsupported function has to return the image untouched, carry included. For getcdrvno AL
    // goes in as 0xFF, which shows that the 0 coming out was really written.
    const Case cases[] = {
        {"seldrv", with(0x0E00), with(0x0E01)},
        {"getcdrvno", with(0x19FF), with(0x1900)},
        {"getdate", with(0x2A00),
         set(with(0x2A02),
             [](X86& r) {
                 // CX is the year, DH the month and DL the day: 12 << 8 | 15 is 0x0C0F. The 2
                 // expected in AL is tm_wday.
                 r.cx = 2026;
                 r.dx = 12 << 8 | 15;
             })},
        {"gettime", with(0x2C00),
         set(with(0x2C00),
             [](X86& r) {
                 // CH is the hour and CL the minute, so 14:05 gives 0x0E05. DH is the second, with
                 // DL expected to be 0: 0x3B00.
                 r.cx = 14 << 8 | 5;
                 r.dx = 59 << 8;
             })},
        {"getdta", with(0x2F00),
         set(with(0x2F00),
             [](X86& r) {
                 // 0x0A1234 splits into its upper part 0x0A in ES and its low 16 bits 0x1234 in
                 // BX.
                 r.es = 0x0A;
                 r.bx = 0x1234;
             })},
        {"get_psp", with(0x6200),
         set(with(0x6200),
             [](X86& r) {
                 r.es = 0x05;
                 r.bx = 0x4321;
             })},
        {"dfspace A", set(with(0x3600), [](X86& r) { r.dx = 1; }),
         set(with(0xFFFF), [](X86& r) { r.dx = 1; })},
        {"gettdrive other", set(with(0x1C00), [](X86& r) { r.dx = 0x0103; }),
         set(with(0xFFFF), [](X86& r) { r.dx = 0x0103; })},
        {"unsupported 0x30", with(0x3000), with(0x3000)},
        {"unsupported 0xFF", with(0xFF00), with(0xFF00)},
        {"exec 0x4B", with(0x4B00), with(0x4B00)},
        {"0x4D", with(0x4D00), with(0x4D00)},
        {"crtmp 0x5A", with(0x5A00), with(0x5A00)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(c.in), c.out) << c.name;
    }
    // None of the calls above may move the DTA.
    EXPECT_EQ(machine.dta, 0x0A1234u);
    EXPECT_EQ(snapshot(tmp.root()).size(), 1u); // the root alone
}

// The segment is the upper part of the address and is not shifted by 4 as on a PC: 0x11 and 0xFFF0
// give 0x11FFF0. Only its low byte counts, so 0x1FF and 0x0001 give 0xFF0001. The registers have
// to come back unchanged.
TEST_F(RavuzTest, SetDtaTakesTheFarAddress) {
    const struct {
        uint16_t ds, dx;
        unsigned long dta;
    } cases[] = {{0x00, 0x0080, 0x80}, {0x11, 0xFFF0, 0x11FFF0}, {0x1FF, 0x0001, 0xFF0001}};
    for (const auto& c : cases) {
        const X86 in{.ax = 0x1A00, .dx = c.dx, .ds = c.ds};
        EXPECT_EQ(call(in), in);
        EXPECT_EQ(machine.dta, c.dta);
    }
}

TEST_F(RavuzTest, ExitEndsTheProgramWithItsCode) {
    Register regs{};
    // Set beforehand to a value wider than a byte, so the 0x2A expected below shows that the whole
    // register was replaced and not just its low byte.
    regs.d0 = 0x123456;
    call(X86{.ax = 0x4C2A}, &regs);
    EXPECT_EQ(regs.d0, 0x2Au);
    // The fixture's exit callback only counts, so the call returns here and the test can go on.
    EXPECT_EQ(exits, 1);
}

TEST_F(RavuzTest, ImageAtTheEndOfDeviceRam) {
    // The image's last bytes lie beyond device RAM: they read 0 and are not written.
    Register regs{};
    // Only AX fits into RAM; the other registers would start at its end.
    regs.a0 = Memory::size - 2;
    machine.memory.write16(Memory::size - 2, 0x0E00); // AX: seldrv
    dos.callDosIntr(&regs);
    // AL became 1, the same answer seldrv gives in RegisterOnlyFunctions, although the rest of the
    // image was out of reach.
    EXPECT_EQ(machine.memory.read16_u(Memory::size - 2), 0x0E01u);
    // Here the entire image is out of range. Nothing is compared; the call just has to return.
    regs.a0 = 0xFFFFFFFF;
    dos.callDosIntr(&regs); // AH reads 0: unsupported, nothing written
}

// One step of a scenario: AH, AL, BX, CX, DX (the text's address when there is a text) and
// the results; -1 leaves a result unchecked.
struct Step {
    const char* what;
    uint8_t ah;
    uint8_t al;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
    const char* text; // at DS:DX and DS:SI when given
    // An int, so that -1 can mean unchecked while all values from 0 to 0xFFFF can still be
    // expected. The carry has no such escape and is compared in each step.
    int ax;
    int cflag;
    // The default lets rows leave it out; seeks that succeed use it for the upper half of the new
    // position.
    int dxOut = -1;
};

// Issues a table of steps against one machine, so that open handles and file positions carry over
// from row to row.
class RavuzScenario : public RavuzTest {
protected:
    void run(const Step* steps, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const Step& s = steps[i];
            // SI gets the same address as DX, so a call finds the text through either register.
            X86 in{.ax = static_cast<uint16_t>(s.ah << 8 | s.al),
                   .bx = s.bx,
                   .cx = s.cx,
                   .dx = s.dx,
                   .si = s.dx};
            // Without a text the buffer is left alone, so bytes that an earlier read stored there
            // survive.
            if (s.text != nullptr) {
                putText(s.dx, s.text);
            }
            const X86 out = call(in);
            // A mismatch does not stop the run, so one wrong row may be followed by failures in
            // rows that build on it.
            if (s.ax >= 0) {
                EXPECT_EQ(out.ax, s.ax) << s.what;
            }
            EXPECT_EQ(out.cflag, s.cflag) << s.what;
            if (s.dxOut >= 0) {
                EXPECT_EQ(out.dx, s.dxOut) << s.what;
            }
        }
    }
};

// Reads and writes share one position: after "hello" and a seek to 0, reading 3 bytes leaves it at
// 3, so "XY" replaces "lo" and the file becomes "helXY". A read that yields nothing sets the carry
// with AX 0.
TEST_F(RavuzScenario, HandlesAndTransfers) {
    tmp.write("root/hundred.bin", std::string(100, 'h'));
    tmp.write("root/keep.txt", "keep");
    tmp.write("root/mode1.txt", "0123456789");
    tmp.mkdir("root/dir");
    // Handle numbers count on: the first file had 0 and is closed, yet the next one opened gets 1,
    // and refused opens use up no number. Seeks take CX:DX as a signed 32-bit offset, so
    // 0xFFFF:0xFFFE is -2 and moves from 100 to 98, while -1 from the start is refused with code
    // 1.
    const Step steps[] = {
        {"create", 0x3C, 0, 0, 0, text1, "DATA.TXT", 0, 0},
        {"write", 0x40, 0, 0, 5, text1, "hello", 5, 0},
        {"seek start", 0x42, 0, 0, 0, 0, nullptr, 0, 0, 0},
        {"read", 0x3F, 0, 0, 3, text2, nullptr, 3, 0},
        {"write after read", 0x40, 0, 0, 2, text1, "XY", 2, 0},
        {"read at end", 0x3F, 0, 0, 10, text2, nullptr, 0, 1},
        {"read nothing", 0x3F, 0, 0, 0, text2, nullptr, 0, 1},
        {"close", 0x3E, 0, 0, 0, 0, nullptr, -1, 0},
        {"close again", 0x3E, 0, 0, 0, 0, nullptr, 6, 1},
        {"read closed", 0x3F, 0, 0, 3, text2, nullptr, 6, 1},
        {"write closed", 0x40, 0, 0, 3, text1, "abc", 6, 1},
        {"seek closed", 0x42, 0, 0, 0, 0, nullptr, 6, 1},
        {"open missing", 0x3D, 0, 0, 0, text1, "missing.txt", 2, 1},
        {"open directory", 0x3D, 0, 0, 0, text1, "DIR", 2, 1},
        {"open missing directory", 0x3D, 0, 0, 0, text1, "nodir\\x", 3, 1},
        {"crnew existing", 0x5B, 0, 0, 0, text1, "keep.txt", 0x50, 1},
        {"open mode 3", 0x3D, 3, 0, 0, text1, "keep.txt", 0x0C, 1},
        {"open rw", 0x3D, 2, 0, 0, text1, "Hundred.BIN", 1, 0},
        {"seek end", 0x42, 2, 1, 0, 0, nullptr, 100, 0, 0},
        {"seek back two", 0x42, 1, 1, 0xFFFF, 0xFFFE, nullptr, 98, 0, 0},
        {"seek origin 3", 0x42, 3, 1, 0, 0, nullptr, 1, 1},
        {"seek before start", 0x42, 0, 1, 0xFFFF, 0xFFFF, nullptr, 1, 1},
        {"read last two", 0x3F, 0, 1, 10, text2, nullptr, 2, 0},
        {"open write-only", 0x3D, 1, 0, 0, text1, "mode1.txt", 2, 0},
        {"overwrite start", 0x40, 0, 2, 2, text1, "ab", 2, 0},
        {"read write-only", 0x3F, 0, 2, 2, text2, nullptr, 5, 1},
        {"crnew new", 0x5B, 0, 0, 0, text1, "new.txt", 3, 0},
        {"create truncates", 0x3C, 0, 0, 0, text1, "keep2.txt", 4, 0},
        {"create in missing dir", 0x3C, 0, 0, 0, text1, "nodir\\x.txt", 3, 1},
        {"create over directory", 0x3C, 0, 0, 0, text1, "dir", 5, 1},
        {"crnew over directory", 0x5B, 0, 0, 0, text1, "dir", 0x50, 1},
        {"open reads", 0x3D, 0, 0, 0, text1, "data.txt", 5, 0},
        {"read", 0x3F, 0, 5, 20, text2, nullptr, 5, 0},
        {"write to read-only", 0x40, 0, 5, 1, text1, "z", 5, 1},
    };
    run(steps, std::size(steps));
    // The last successful read put these five bytes here; the refused write after it used text1.
    EXPECT_EQ(getBytes(text2, 5), "helXY");
    EXPECT_EQ(TempDir::read(host("data.txt")), "helXY");
    EXPECT_EQ(TempDir::read(host("keep.txt")), "keep");
    EXPECT_EQ(TempDir::read(host("mode1.txt")), "ab23456789");
    EXPECT_EQ(TempDir::read(host("hundred.bin")), std::string(100, 'h'));
    EXPECT_TRUE(exists("new.txt"));
    // The name was given in capitals, but the file is created in lower case.
    EXPECT_FALSE(exists("DATA.TXT"));
}

// Each code of the README's table by a case; AX holds the code whenever the carry is set.
TEST_F(RavuzScenario, EveryErrorCodeByACase) {
    tmp.write("root/file.txt", "f");
    tmp.mkdir("root/dir/inner");
    // The row "open read-only" supplies handle 0 for the write that follows it. Handle 77 is never
    // opened.
    const Step steps[] = {
        {"open: not found", 0x3D, 0, 0, 0, text1, "none.txt", 2, 1},
        {"delete: not found", 0x41, 0, 0, 0, text1, "none.txt", 2, 1},
        {"open: path not found", 0x3D, 0, 0, 0, text1, "none\\file.txt", 3, 1},
        {"open: other drive", 0x3D, 0, 0, 0, text1, "c:\\file.txt", 3, 1},
        {"create: path not found", 0x3C, 0, 0, 0, text1, "none\\new.txt", 3, 1},
        {"mkdir: path not found", 0x39, 0, 0, 0, text1, "none\\new", 3, 1},
        {"rmdir: path not found", 0x3A, 0, 0, 0, text1, "none", 3, 1},
        {"chdir: path not found", 0x3B, 0, 0, 0, text1, "none", 3, 1},
        {"chdir to a file", 0x3B, 0, 0, 0, text1, "file.txt", 3, 1},
        {"mkdir: exists", 0x39, 0, 0, 0, text1, "dir", 5, 1},
        {"rmdir: not empty", 0x3A, 0, 0, 0, text1, "dir", 5, 1},
        {"rmdir: a file", 0x3A, 0, 0, 0, text1, "file.txt", 3, 1},
        {"delete: a directory", 0x41, 0, 0, 0, text1, "dir", 5, 1},
        {"create: a directory", 0x3C, 0, 0, 0, text1, "dir", 5, 1},
        {"crnew: exists", 0x5B, 0, 0, 0, text1, "FILE.TXT", 0x50, 1},
        {"close: no handle", 0x3E, 0, 77, 0, 0, nullptr, 6, 1},
        {"read: no handle", 0x3F, 0, 77, 1, text2, nullptr, 6, 1},
        {"open: access mode", 0x3D, 7, 0, 0, text1, "file.txt", 0x0C, 1},
        {"open read-only", 0x3D, 0, 0, 0, text1, "file.txt", 0, 0},
        {"write: read-only handle", 0x40, 0, 0, 1, text1, "x", 5, 1},
        {"seek: origin", 0x42, 9, 0, 0, 0, nullptr, 1, 1},
    };
    run(steps, std::size(steps));
    // The refused create, delete and write left the content alone.
    EXPECT_EQ(TempDir::read(host("file.txt")), "f");
}

// A read-only place gives access denied (5), not "file exists" or "path not found". Root
// passes every permission check, so the calls run in a child as an unprivileged user.
TEST_F(RavuzScenario, ReadOnlyPlacesDenyAccess) {
    // The files are made before the modes are tightened, since an ordinary user could not write
    // into a 0555 directory afterwards. The directories above are opened to 0755 because the
    // child's user has to pass through them to reach the root.
    tmp.mkdir("root/ro");
    tmp.write("root/ro/file.txt", "f");
    tmp.write("root/locked.txt", "l");
    ::chmod(host("locked.txt").c_str(), 0444);
    ::chmod(host("ro").c_str(), 0555);
    ::chmod(tmp.root().c_str(), 0755);
    ::chmod(rootPath.c_str(), 0755);
    const Step steps[] = {
        {"create in it", 0x3C, 0, 0, 0, text1, "ro\\new.txt", 5, 1},
        {"crnew in it", 0x5B, 0, 0, 0, text1, "ro\\new.txt", 5, 1},
        {"mkdir in it", 0x39, 0, 0, 0, text1, "ro\\sub", 5, 1},
        {"delete in it", 0x41, 0, 0, 0, text1, "ro\\file.txt", 5, 1},
        {"open a locked file for writing", 0x3D, 1, 0, 0, text1, "locked.txt", 5, 1},
        {"create over a locked file", 0x3C, 0, 0, 0, text1, "locked.txt", 5, 1},
        {"open a locked file for reading", 0x3D, 0, 0, 0, text1, "locked.txt", 0, 0},
    };
    // Giving up root's ids cannot be undone, so it happens in a child and the test process keeps
    // its rights for the tests that follow.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. A
        // process that is not root keeps its own user, to whom the modes already apply.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        // Failures are recorded only in the child's copy of the test state, so the exit status has
        // to carry them back. Leaving through _exit runs no destructors, so the child does not
        // tear down the fixture it shares with the parent.
        run(steps, std::size(steps));
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Fails when a signal ended the child, in which case there is no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a code differs (the child's output above), 2: no user";
    EXPECT_FALSE(exists("ro/new.txt"));
    EXPECT_EQ(TempDir::read(host("locked.txt")), "l");
    ::chmod(host("ro").c_str(), 0755);
}

// Host errors that a test cannot provoke without a mount or a quota (a read-only file system,
// a full disk) map like the ones it can.
TEST(DosError, HostErrorsMapToTheirDosCodes) {
    // Grouped by meaning: no permission or a read-only file system gives 5, no space left 0x27,
    // too many open files 4. The 0x1F expected for EIO is also the fallback passed in below.
    const struct {
        int err;
        uint16_t code;
    } cases[] = {
        {EROFS, 5},  {EACCES, 5}, {EPERM, 5},  {ENOSPC, 0x27}, {EDQUOT, 0x27}, {EFBIG, 0x27},
        {EMFILE, 4}, {ENFILE, 4}, {ENOENT, 2}, {ENOTDIR, 3},   {EEXIST, 0x50}, {EIO, 0x1F},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(doserror::fromErrno(c.err, 0x1F), c.code) << c.err;
    }
}

} // namespace
