#include "ravuzfixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class RavuzHandles : public RavuzTest {
protected:
    X86 create(const std::string& name) { return withPath(0x3C, name); }
    X86 write(uint16_t handle, const std::string& bytes, uint16_t ds = 0, uint16_t dx = text1) {
        putText(X86Reg::farAddress(ds, dx), bytes);
        return call(X86{.ax = 0x4000,
                        .bx = handle,
                        .cx = static_cast<uint16_t>(bytes.size()),
                        .dx = dx,
                        .ds = ds});
    }
};

TEST_F(RavuzHandles, HandlesInOpeningOrderNeverReused) {
    EXPECT_EQ(create("a").ax, 0);
    EXPECT_EQ(create("b").ax, 1);
    EXPECT_EQ(call(X86{.ax = 0x3E00, .bx = 0}).cflag, 0);
    EXPECT_EQ(create("c").ax, 2); // 0 is free, but the counter goes on
}

TEST_F(RavuzHandles, CounterWrapsAndSkipsOpenHandles) {
    ASSERT_EQ(create("zero").ax, 0);
    ASSERT_EQ(create("one").ax, 1);
    machine.fd.setCounter(0xFFFE);
    EXPECT_EQ(create("a").ax, 0xFFFE);
    EXPECT_EQ(create("b").ax, 0xFFFF);
    EXPECT_EQ(create("c").ax, 2); // 0 and 1 are still open
    ASSERT_EQ(call(X86{.ax = 0x3E00, .bx = 1}).cflag, 0);
    machine.fd.setCounter(0xFFFF);
    EXPECT_EQ(create("d").ax, 1);
    // Each handle still names its own file.
    write(0, "Z");
    write(0xFFFF, "B");
    EXPECT_EQ(TempDir::read(host("zero")), "Z");
    EXPECT_EQ(TempDir::read(host("b")), "B");
}

TEST_F(RavuzHandles, FullTableRefusesWithoutTouchingFiles) {
    tmp.write("root/keep.txt", "keep");
    // Streams over memory: a full table without 65536 host descriptors.
    for (unsigned i = 0; i <= 0xFFFF; ++i) {
        ASSERT_EQ(machine.fd.addFD(FDMgr::File(::fmemopen(nullptr, 4, "w+"))), int(i));
    }
    EXPECT_TRUE(machine.fd.isFull());
    EXPECT_EQ(machine.fd.addFD(FDMgr::File(::fmemopen(nullptr, 4, "w+"))), -1);
    X86 out = withPath(0x3C, "keep.txt");
    EXPECT_EQ(out.cflag, 1);
    EXPECT_EQ(out.ax, 3);
    out = withPath(0x3D, "keep.txt", 2);
    EXPECT_EQ(out.cflag, 1);
    EXPECT_EQ(out.ax, 0x50);
    EXPECT_EQ(TempDir::read(host("keep.txt")), "keep");
    // One handle closed: the counter finds it.
    ASSERT_EQ(call(X86{.ax = 0x3E00, .bx = 7}).cflag, 0);
    out = withPath(0x3D, "keep.txt", 0);
    EXPECT_EQ(out.cflag, 0);
    EXPECT_EQ(out.ax, 7);
}

TEST_F(RavuzHandles, HostRefusalIsADosErrorNotACrash) {
    tmp.write("root/keep.txt", "keep");
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    struct rlimit low = old;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    int opened = 0;
    X86 out{};
    for (int i = 0; i < 200; ++i) {
        out = withPath(0x3D, "keep.txt", 2);
        if (out.cflag != 0) {
            break;
        }
        ++opened;
    }
    // Only calls already made above until the limit is back: the sanitizers' first look at a
    // type needs a descriptor of its own.
    const X86 created = withPath(0x3C, "new.txt");
    const X86 crnew = withPath(0x5B, "other.txt");
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_GT(opened, 0);
    EXPECT_LT(opened, 64);
    EXPECT_EQ(out.ax, 0x50);
    EXPECT_EQ(out.cflag, 1);
    EXPECT_EQ(created.cflag, 1);
    EXPECT_EQ(created.ax, 3);
    EXPECT_EQ(crnew.cflag, 1);
    EXPECT_FALSE(exists("new.txt"));
    EXPECT_EQ(TempDir::read(host("keep.txt")), "keep");
    machine.fd.closeAll();
    EXPECT_EQ(create("new.txt").cflag, 0);
}

// Bytes a program writes are in the host file at once, and stay there through every way the
// handle or the machine can go.
TEST_F(RavuzHandles, NoLostWrites) {
    struct Case {
        const char* what;
        void (*end)(FDMgr&, FindFileTable&);
    };
    const Case cases[] = {
        {"still open", [](FDMgr&, FindFileTable&) {}},
        {"program ends",
         [](FDMgr& fd, FindFileTable& f) {
             fd.flushAll();
             f.releaseAll();
         }},
        {"machine shuts down", [](FDMgr& fd, FindFileTable&) { fd.closeAll(); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "f" + std::to_string(n++);
        const uint16_t h = create(name).ax;
        ASSERT_EQ(write(h, "first").ax, 5);
        ASSERT_EQ(write(h, "-second").ax, 7);
        c.end(machine.fd, machine.finds);
        EXPECT_EQ(TempDir::read(host(name)), "first-second") << c.what;
    }
    // Closed by the program.
    const uint16_t h = create("closed").ax;
    write(h, "bytes");
    EXPECT_EQ(call(X86{.ax = 0x3E00, .bx = h}).cflag, 0);
    EXPECT_EQ(TempDir::read(host("closed")), "bytes");
    // A machine destroyed with its files open.
    {
        TestMachine other(rootPath);
        DosIntr otherDos(other, nullptr);
        X86Reg r(other.memory, image);
        for (int i = 0; i < 5; ++i) {
            other.memory.write8(text1 + i, static_cast<unsigned char>("gone"[i]));
        }
        Register regs{};
        regs.a0 = image;
        r.write_AX(0x3C00);
        r.write_DX(text1);
        otherDos.callDosIntr(&regs);
        ASSERT_EQ(r.read_CFLAG(), 0);
        r.write_BX(r.read_AX());
        r.write_AX(0x4000);
        r.write_CX(4);
        otherDos.callDosIntr(&regs);
        EXPECT_EQ(r.read_AX(), 4);
    }
    EXPECT_EQ(TempDir::read(host("gone")), "gone");
}

TEST_F(RavuzHandles, TransfersStopAtTheEndOfDeviceRam) {
    tmp.write("root/data.bin", std::string(100, 'd'));
    const uint16_t h = withPath(0x3D, "data.bin", 2).ax;
    struct Case {
        const char* what;
        uint8_t ah;
        uint16_t ds, dx, cx;
        int ax, cflag;
    };
    const Case cases[] = {
        {"read into the last 16 bytes", 0x3F, 0x11, 0xFFF0, 100, 16, 0},
        {"read beyond the end", 0x3F, 0x12, 0x0000, 100, 0, 1},
        {"read far beyond", 0x3F, 0xFF, 0xFFFF, 100, 0, 1},
        {"write the last 4 bytes", 0x40, 0x11, 0xFFFC, 0xFFFF, 4, 0},
        {"write beyond the end", 0x40, 0x12, 0x0010, 10, 0, 1},
    };
    for (const Case& c : cases) {
        const X86 out = call(X86{
            .ax = static_cast<uint16_t>(c.ah << 8), .bx = h, .cx = c.cx, .dx = c.dx, .ds = c.ds});
        EXPECT_EQ(out.ax, c.ax) << c.what;
        EXPECT_EQ(out.cflag, c.cflag) << c.what;
    }
    EXPECT_EQ(getBytes(Memory::size - 16, 16), std::string(16, 'd'));
    EXPECT_EQ(TempDir::read(host("data.bin")),
              std::string(16, 'd') + "dddd" + std::string(80, 'd'));
}

TEST_F(RavuzHandles, NamesMustEndBeforeTheEndOfDeviceRam) {
    for (unsigned long a = Memory::size - 8; a < Memory::size; ++a) {
        machine.memory.write8(a, 'n');
    }
    struct Case {
        uint8_t ah;
        int ax; // -1 for functions that report CFLAG only
    };
    const Case cases[] = {{0x3C, 3},  {0x5B, 3}, {0x3D, 2}, {0x39, -1}, {0x3A, -1},
                          {0x3B, -1}, {0x41, 3}, {0x4E, 3}, {0x56, 3}};
    for (const Case& c : cases) {
        const X86 out = call(X86{.ax = static_cast<uint16_t>(c.ah << 8),
                                 .dx = 0xFFF8,
                                 .si = 0xFFF8,
                                 .di = 0xFFF8,
                                 .ds = 0x11,
                                 .es = 0x11});
        EXPECT_EQ(out.cflag, 1) << int(c.ah);
        if (c.ax >= 0) {
            EXPECT_EQ(out.ax, c.ax) << int(c.ah);
        }
    }
    EXPECT_EQ(snapshot(rootPath).size(), 0u);
}

} // namespace

namespace {

// A process killed with its files open (SIGKILL stands for every signal that ends it without
// a shutdown) leaves every byte its program wrote.
TEST_F(RavuzHandles, WritesSurviveAKilledProcess) {
    for (const int sig : {SIGKILL, SIGTERM, SIGINT}) {
        const std::string name = "killed" + std::to_string(sig);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const uint16_t h = create(name).ax;
            write(h, "every ");
            write(h, "byte");
            ::signal(sig, SIG_DFL);
            ::kill(::getpid(), sig);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << sig;
        EXPECT_EQ(TempDir::read(host(name)), "every byte") << sig;
    }
}

} // namespace
