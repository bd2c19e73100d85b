#include "ravuzfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/statvfs.h>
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

TEST_F(RavuzHandles, BoundRefusesWithTooManyOpenFilesAndTouchesNothing) {
    tmp.write("root/keep.txt", "keep");
    machine.fd.setLimit(3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(withPath(0x3D, "keep.txt", 0).cflag, 0);
    }
    const struct {
        const char* what;
        uint8_t ah;
        const char* name;
    } cases[] = {
        {"open", 0x3D, "keep.txt"}, {"create", 0x3C, "keep.txt"}, {"crnew", 0x5B, "new.txt"}};
    for (const auto& c : cases) {
        const X86 out = withPath(c.ah, c.name, 2);
        EXPECT_EQ(out.cflag, 1) << c.what;
        EXPECT_EQ(out.ax, 4) << c.what;
    }
    EXPECT_EQ(TempDir::read(host("keep.txt")), "keep");
    EXPECT_FALSE(exists("new.txt"));
    // One handle closed: the next open gets a place again.
    ASSERT_EQ(call(X86{.ax = 0x3E00, .bx = 1}).cflag, 0);
    const X86 out = withPath(0x3D, "keep.txt", 0);
    EXPECT_EQ(out.cflag, 0);
    EXPECT_EQ(out.ax, 3);
}

TEST_F(RavuzHandles, BoundLeavesAReserveOfTheProcessLimit) {
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    const struct {
        rlim_t soft;
        std::size_t bound;
    } cases[] = {{64, 32}, {128, 96}, {1024, 768}, {20, 0}};
    for (const auto& c : cases) {
        if (c.soft > old.rlim_max) {
            continue;
        }
        struct rlimit low = old;
        low.rlim_cur = c.soft;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        const std::size_t bound = machine.fd.getLimit();
        ::setrlimit(RLIMIT_NOFILE, &old);
        EXPECT_EQ(bound, c.bound) << c.soft;
    }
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
    EXPECT_EQ(out.ax, 4);
    EXPECT_EQ(out.cflag, 1);
    EXPECT_EQ(created.cflag, 1);
    EXPECT_EQ(created.ax, 4);
    EXPECT_EQ(crnew.cflag, 1);
    EXPECT_EQ(crnew.ax, 4);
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
             fd.closeAll();
             f.releaseAll();
         }},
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
        int ax;
    };
    const Case cases[] = {{0x3C, 3}, {0x5B, 3}, {0x3D, 3}, {0x39, 3}, {0x3A, 3},
                          {0x3B, 3}, {0x41, 3}, {0x4E, 3}, {0x56, 3}};
    for (const Case& c : cases) {
        const X86 out = call(X86{.ax = static_cast<uint16_t>(c.ah << 8),
                                 .dx = 0xFFF8,
                                 .si = 0xFFF8,
                                 .di = 0xFFF8,
                                 .ds = 0x11,
                                 .es = 0x11});
        EXPECT_EQ(out.cflag, 1) << int(c.ah);
        EXPECT_EQ(out.ax, c.ax) << int(c.ah);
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

namespace {

// A careful program writes a stream in pieces, each from where the previous counts said it
// stood, under a file-size limit (a full disk without root). Whether it gives up at the first
// short or failed write, or frees space and carries on, the reported counts add up to the file
// and the file is the stream's prefix.
TEST_F(RavuzHandles, DiskFullEveryReportedByteIsInTheFileOnce) {
    constexpr std::size_t limit = 49152;
    std::string stream(80000, '\0');
    for (std::size_t i = 0; i < stream.size(); ++i) {
        stream[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    struct Told {
        uint32_t sum = 0;
        uint16_t errorAx = 0; // AX of a write that wrote nothing
        uint16_t shortCount = 0;
    };
    for (const std::size_t piece : {1000u, 4096u, 6000u, 30000u}) {
        for (const bool carryOn : {false, true}) {
            const std::string name = "full" + std::to_string(piece) + (carryOn ? "c" : "g");
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(fds[0]);
                ::signal(SIGXFSZ, SIG_IGN);
                struct rlimit fsize {};
                ::getrlimit(RLIMIT_FSIZE, &fsize);
                const struct rlimit old = fsize;
                fsize.rlim_cur = limit;
                ::setrlimit(RLIMIT_FSIZE, &fsize);
                Told told;
                const uint16_t h = create(name).ax;
                while (told.sum < stream.size()) {
                    const std::size_t n = std::min(piece, stream.size() - told.sum);
                    for (std::size_t i = 0; i < n; ++i) {
                        machine.memory.write8(text1 + i,
                                              static_cast<unsigned char>(stream[told.sum + i]));
                    }
                    const X86 out = call(
                        X86{.ax = 0x4000, .bx = h, .cx = static_cast<uint16_t>(n), .dx = text1});
                    if (out.cflag != 0) {
                        told.errorAx = out.ax;
                    } else {
                        told.sum += out.ax;
                        told.shortCount = out.ax < n ? out.ax : told.shortCount;
                    }
                    if (out.cflag != 0 || out.ax < n) {
                        if (!carryOn || fsize.rlim_cur != limit) {
                            break;
                        }
                        fsize = old; // space freed
                        ::setrlimit(RLIMIT_FSIZE, &fsize);
                    }
                }
                const bool sent = ::write(fds[1], &told, sizeof told) == sizeof told;
                ::_exit(sent ? 0 : 1);
            }
            ::close(fds[1]);
            Told told;
            const bool received = ::read(fds[0], &told, sizeof told) == sizeof told;
            ::close(fds[0]);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(received) << name;
            const std::string file = TempDir::read(host(name));
            EXPECT_EQ(file.size(), told.sum) << name;
            EXPECT_EQ(file, stream.substr(0, told.sum)) << name;
            EXPECT_EQ(told.sum, carryOn ? stream.size() : limit) << name;
            // 4096 divides the limit: its first write past it writes nothing and says so.
            if (piece == 4096) {
                EXPECT_EQ(told.errorAx, 0x27) << name;
            } else {
                EXPECT_EQ(told.shortCount, limit % piece) << name;
            }
        }
    }
}

// A file the device holds open is neither deleted nor renamed (DOS with file sharing), so its
// writes never go into a file that no longer exists.
TEST_F(RavuzHandles, OpenFilesAreNeitherDeletedNorRenamed) {
    const uint16_t h = create("open.dat").ax;
    ASSERT_EQ(write(h, "one").ax, 3);
    putText(text2, "moved.dat");
    const struct {
        const char* what;
        uint8_t ah;
    } cases[] = {{"delete", 0x41}, {"rename", 0x56}};
    for (const auto& c : cases) {
        putText(text1, "OPEN.DAT");
        const X86 out = call(X86{.ax = static_cast<uint16_t>(c.ah << 8), .dx = text1, .di = text2});
        EXPECT_EQ(out.cflag, 1) << c.what;
        EXPECT_EQ(out.ax, 5) << c.what;
    }
    ASSERT_EQ(write(h, "two").ax, 3);
    EXPECT_EQ(TempDir::read(host("open.dat")), "onetwo");
    // Closed, it goes.
    ASSERT_EQ(call(X86{.ax = 0x3E00, .bx = h}).cflag, 0);
    EXPECT_EQ(withPath(0x41, "open.dat").cflag, 0);
    EXPECT_FALSE(exists("open.dat"));
}

// Reads see the file as it is now: nothing stale is kept between calls.
TEST_F(RavuzHandles, ReadsSeeHostChanges) {
    tmp.write("root/live.txt", "abcdef");
    const uint16_t h = withPath(0x3D, "live.txt", 0).ax;
    ASSERT_EQ(call(X86{.ax = 0x3F00, .bx = h, .cx = 2, .dx = text2}).ax, 2);
    tmp.write("root/live.txt", "ABCDEFGH"); // same inode, rewritten by the host
    const X86 out = call(X86{.ax = 0x3F00, .bx = h, .cx = 10, .dx = text2});
    EXPECT_EQ(out.ax, 6);
    EXPECT_EQ(getBytes(text2, 6), "CDEFGH");
}

// The free-space call answers from the host's file system, in clusters that fit 16 bits.
TEST_F(RavuzHandles, FreeSpaceComesFromTheHost) {
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(rootPath.c_str(), &vfs), 0);
    const uint64_t total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    const uint64_t free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    for (const uint8_t drive : {0, 2}) {
        const X86 out = call(X86{.ax = 0x3600, .dx = drive});
        EXPECT_EQ(out.cx, 512) << int(drive);
        const uint64_t cluster = uint64_t{out.ax} * out.cx;
        ASSERT_GT(cluster, 0u);
        // The smallest cluster that lets the disk fit, or the largest there is.
        EXPECT_TRUE(total / cluster <= 0xFFFF || out.ax == 0x8000) << out.ax;
        EXPECT_TRUE(out.ax == 8 || total / (cluster / 2) > 0xFFFF) << out.ax;
        EXPECT_EQ(out.dx, std::min<uint64_t>(total / cluster, 0xFFFF));
        // Other processes may write meanwhile: within a few clusters, or clamped.
        const uint64_t expected = std::min<uint64_t>(free / cluster, 0xFFFF);
        EXPECT_LE(std::max<uint64_t>(out.bx, expected) - std::min<uint64_t>(out.bx, expected), 16u);
    }
}

} // namespace
