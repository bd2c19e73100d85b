// Nothing a device program hands RAVuz may reach a host file outside the virtual root.
#include "ravuzfixture.h"

#include "directory/devicenames.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <set>
#include <unistd.h>
#include <vector>

namespace {

// A count of zero or less gives an empty string.
std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// With a null buffer realpath allocates the result itself, so the unique_ptr hands it back to
// std::free. A path that does not resolve gives an empty string, which does not begin with
// realRoot + "/" and so fails the prefix test in expectCwdInside.
std::string realPath(const std::string& p) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(p.c_str(), nullptr), &std::free);
    return real != nullptr ? std::string(real.get()) : std::string();
}

// The root holds deep/er/est and links that point out of it; "outside" lies next to it.
class Guarded : public RavuzTest {
protected:
    // The links must exist before the baseline is taken. "dangling" points at a file that does not
    // exist yet, so creating through it would add outside/new to the tree, and "up" is relative,
    // so it resolves to the parent of the root.
    void SetUp() override {
        tmp.mkdir("root/deep/er/est");
        tmp.write("root/deep/keep.txt", "keep");
        tmp.mkdir("outside/dir");
        tmp.write("outside/secret", "secret");
        tmp.link("root/link", tmp.root() + "/outside");
        tmp.link("root/dangling", tmp.root() + "/outside/new");
        tmp.link("root/inner", rootPath + "/deep");
        tmp.link("root/up", "..");
        tmp.link("root/secretlink", tmp.root() + "/outside/secret");
        // Taken last, once everything outside is in place; any later difference means that a call
        // touched the host.
        before = outsideTree();
        realRoot = realPath(rootPath);
    }

    // Everything of the temporary directory that is not below the root.
    std::map<std::string, std::string> outsideTree() const {
        // The snapshot does not follow links, so outside files appear only under their own paths.
        // The slash after rootPath keeps the root directory's own entry in the result, and would
        // keep a sibling whose name merely begins with "root".
        auto tree = snapshot(tmp.root());
        std::erase_if(tree, [&](const auto& e) { return e.first.rfind(rootPath + "/", 0) == 0; });
        return tree;
    }

    // The device names of every entry below the root, and ".".
    std::set<std::string> ownNames() const {
        // Built anew for each check, because the calls under test add, rename and delete entries.
        // Names from all levels go into one set, so membership shows that an entry belongs to the
        // root, not which directory it is in.
        std::set<std::string> own = {"."};
        for (const auto& [path, what] : snapshot(rootPath)) {
            const std::size_t slash = path.rfind('/');
            // A device name depends on the directory it stands in, so the parent is looked up
            // first: root/deep/keep.txt is asked of root/deep as keep.txt.
            own.insert(
                DeviceNames::ofDirectory(path.substr(0, slash)).deviceName(path.substr(slash + 1)));
        }
        return own;
    }

    // Every open handle is a file below the root.
    void expectOpenFilesInside() {
        // The counter is wider than a handle; a 16-bit one would wrap after 0xFFFF and the loop
        // would not end.
        for (unsigned h = 0; h <= 0xFFFF; ++h) {
            const int fd = machine.fd.getFD(static_cast<unsigned short>(h));
            if (fd < 0) {
                continue;
            }
            // What the descriptor names, also once the program deleted the file.
            char link[PATH_MAX] = {};
            const std::string fdPath = "/proc/self/fd/" + std::to_string(fd);
            // readlink adds no terminator, so the target's length comes from n.
            const ssize_t n = ::readlink(fdPath.c_str(), link, sizeof link - 1);
            ASSERT_GT(n, 0);
            std::string target(link, static_cast<std::size_t>(n));
            // Linux appends this text to the link of an unlinked file. It is cut off so that the
            // comparison sees the path alone.
            const std::string deleted = " (deleted)";
            if (target.size() > deleted.size() &&
                target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0) {
                target.resize(target.size() - deleted.size());
            }
            // The kernel reports the resolved path, so it is compared with realRoot and not with
            // rootPath, which may itself run through a link.
            EXPECT_EQ(target.rfind(realRoot + "/", 0), 0u) << "handle " << h << ": " << target;
        }
    }

    // The device's own idea of its directory is converted to a host path and then resolved, so a
    // directory entered through "link" or "up" shows where it really lies even though its name
    // looks as if it were below the root.
    void expectCwdInside() {
        std::string cwd;
        machine.device.getdir(cwd);
        const DirectoryConverter converter(&machine.device, &machine.root);
        std::string hostCwd;
        ASSERT_NO_THROW(converter.convert(cwd.c_str(), hostCwd)) << cwd;
        const std::string real = realPath(hostCwd);
        EXPECT_TRUE(real == realRoot || real.rfind(realRoot + "/", 0) == 0) << hostCwd;
    }

    std::map<std::string, std::string> before;
    std::string realRoot;
};

// The paths climb with "..", name other drives, use forward slashes and absolute host paths, go
// through the links of SetUp and put wildcards in directory positions. In "\x95\x5C" the second
// byte of a double-byte character equals a backslash, so a bytewise split would cut there; "a\x81"
// ends in a lead byte with nothing after it. The 300-letter name is longer than the 255 bytes host
// file systems commonly allow.
const std::vector<std::string>& hostilePaths() {
    static const std::vector<std::string> paths = {
        "..",
        "..\\..\\..\\outside\\secret",
        "\\..\\..\\outside",
        "b:\\..\\..\\outside\\secret",
        "c:\\..\\outside\\secret",
        "a:",
        "b:..\\..\\outside",
        "\\\\..\\\\..\\\\outside\\\\",
        "a\\..\\..\\..\\outside\\secret",
        "\x95\x5C..\\..\\outside",
        "\\deep\\\x95\x5C..\\..\\..\\outside",
        "a/../../outside/secret",
        "../../outside/secret",
        "/etc/passwd",
        "\\a/..",
        "b:/../..",
        std::string(300, 'a'),
        repeat("..\\", 200) + "outside\\secret",
        "link",
        "link\\secret",
        "link\\new",
        "link\\dir",
        "dangling",
        "secretlink",
        "up",
        "up\\outside\\secret",
        "up\\root",
        "inner\\..\\..\\outside",
        "\\.*\\*",
        ".*\\*",
        "..\\*",
        "*\\*",
        "*\\*\\*",
        "link\\*",
        "up\\*",
        "*",
        "?*\\secret",
        "\x81\\..\\outside",
        "a\x81",
        "deep\\er\\est\\..\\..\\..\\..\\outside\\secret",
    };
    return paths;
}

TEST_F(Guarded, HostilePathsThroughEveryFunction) {
    for (const char* cwd : {"\\", "\\deep\\er\\est"}) {
        for (const std::string& path : hostilePaths()) {
            SCOPED_TRACE(std::string(cwd) + " " + path);
            // This has to succeed on every pass, so it also shows that no earlier path removed the
            // starting directory.
            ASSERT_EQ(withPath(0x3B, cwd).cflag, 0);
            // In order: create, create new, make directory, remove directory, change directory and
            // delete.
            for (const uint8_t ah : {0x3C, 0x5B, 0x39, 0x3A, 0x3B, 0x41}) {
                withPath(ah, path);
                // Checked before the next line moves the device back, or an escape by 0x3B would
                // go unseen.
                expectCwdInside();
                withPath(0x3B, cwd);
                EXPECT_EQ(outsideTree(), before) << int(ah);
            }
            // Read, write and both. The handles stay open on purpose until expectOpenFilesInside
            // has looked at them.
            for (const uint8_t mode : {0, 1, 2}) {
                putText(text1, path);
                call(X86{.ax = static_cast<uint16_t>(0x3D00 | mode), .dx = text1});
            }
            // Listing: every entry is one of the root's own, by its device name.
            const std::set<std::string> own = ownNames();
            putText(text1, path);
            X86 out = call(X86{.ax = 0x4E00, .cx = 0x10, .dx = text1});
            // The cap ends the loop even if find-next never reports the end of the search.
            for (int n = 0; out.cflag == 0 && n < 50; ++n) {
                EXPECT_EQ(own.count(getText(machine.dta + 0x1F)), 1u)
                    << getText(machine.dta + 0x1F);
                out = call(X86{.ax = 0x4F00});
            }
            // Renaming from and to it.
            putText(text1, path);
            putText(text2, "renamed");
            call(X86{.ax = 0x5600, .dx = text1, .di = text2});
            // Written again on each pass, because the rename may have moved it away.
            tmp.write("root/mine.txt", "mine");
            putText(text1, "\\mine.txt");
            putText(text2, path);
            call(X86{.ax = 0x5600, .dx = text1, .di = text2});
            // Has to come before closeAll, which would leave no handles to inspect.
            expectOpenFilesInside();
            EXPECT_EQ(outsideTree(), before);
            machine.fd.closeAll();
        }
    }
    EXPECT_EQ(TempDir::read(tmp.root() + "/outside/secret"), "secret");
}

// Random register images and random bytes as paths and patterns.
TEST_F(Guarded, RandomCallsStayInside) {
    static const uint8_t functions[] = {0x0E, 0x19, 0x1A, 0x1B, 0x1C, 0x2A, 0x2C, 0x2F, 0x36,
                                        0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41,
                                        0x42, 0x47, 0x4E, 0x4F, 0x56, 0x5B, 0x62};
    static const char* const tokens[] = {"..",         ".",        "\\",    "\\",   "/",
                                         "*",          "?",        ".*",    "link", "up",
                                         "inner",      "dangling", "deep",  "er",   "outside",
                                         "secret",     "b:",       "c:",    ":",    "\x81",
                                         "\x95\x5C",   "a",        "X.TXT", "[",    "]",
                                         "secretlink", "keep.txt"};
    // The fixed seed repeats the same calls on each run, so a failure can be reproduced. Taking
    // the remainder in pick gives the same numbers with every standard library, which the
    // library's distributions do not promise.
    std::mt19937 rng(20261215);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    auto randomPath = [&] {
        std::string p;
        const unsigned n = pick(10);
        for (unsigned i = 0; i < n; ++i) {
            if (pick(6) == 0) {
                // The range is 1 to 255; a zero byte would end the path early.
                p.push_back(static_cast<char>(1 + pick(255)));
            } else {
                p += tokens[pick(std::size(tokens))];
            }
        }
        return p;
    };
    // Five times in eight this is the usual buffer. Otherwise the address is fully random, or lies
    // within 16 bytes of 0x120000 on either side: segment 0x11 with offset 0xFFF0 gives 0x11FFF0,
    // segment 0x12 with offset 3 gives 0x120003.
    auto randomAddress = [&](uint16_t usual) -> std::pair<uint16_t, uint16_t> {
        switch (pick(8)) {
        case 0:
            return {static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng())};
        case 1:
            return {0x11, static_cast<uint16_t>(0xFFF0 + pick(16))};
        case 2:
            return {0x12, static_cast<uint16_t>(pick(16))};
        default:
            return {0, usual};
        }
    };
    // A string that runs to the end of device RAM without a terminator.
    for (unsigned long a = Memory::size - 16; a < Memory::size; ++a) {
        machine.memory.write8(a, 'z');
    }
    int listed = 0;
    for (int i = 0; i < 3000; ++i) {
        putText(text1, randomPath());
        putText(text2, randomPath());
        const auto [ds, dx] = randomAddress(text1);
        const auto [es, di] = randomAddress(text2);
        const uint8_t ah =
            pick(10) == 0 ? static_cast<uint8_t>(rng()) : functions[pick(std::size(functions))];
        // Mostly 0 to 2, the valid access modes and seek origins, so that many calls get past the
        // argument checks.
        const uint8_t al = static_cast<uint8_t>(pick(4) == 0 ? rng() : pick(3));
        X86 in{.ax = static_cast<uint16_t>(ah << 8 | al),
               .bx = static_cast<uint16_t>(pick(4) == 0 ? rng() : pick(8)),
               .cx = static_cast<uint16_t>(pick(8) == 0 ? rng() : (rng() & 0x3FF)),
               .dx = dx,
               .si = pick(2) == 0 ? dx : static_cast<uint16_t>(rng()),
               .di = di,
               .ds = ds,
               .es = es};
        // The exit call can only come from the random AH, as the table above leaves it out.
        if (ah == 0x4C) {
            continue;
        }
        static const char* const patterns[] = {"*",       "*\\*",    ".*\\*",    "*\\*\\*",
                                               "..\\*",   "link\\*", "inner\\*", "?*",
                                               "\\.*\\*", "up\\*",   "*\\.*",    "deep\\*\\..\\*"};
        // Random paths seldom match anything, so half of the searches get a pattern made for this
        // tree, at an address known to be good.
        if (ah == 0x4E && pick(2) == 0) {
            putText(text1, patterns[pick(std::size(patterns))]);
            in.ds = 0;
            in.dx = text1;
            in.cx = static_cast<uint16_t>(pick(2) * 0x10);
        }
        Register regs{};
        X86 out{};
        // Places the register image at most 23 bytes before the end of RAM, or right at the end.
        // No registers are read back here, so out keeps its clear carry and the listing check has
        // to ask for regs.a0 == image as well.
        if (pick(50) == 0) {
            regs.a0 = static_cast<uint32_t>(Memory::size - pick(24));
            put(in, regs.a0);
            dos.callDosIntr(&regs);
        } else {
            out = call(in, &regs);
        }
        // A listed entry is one of the root's own.
        if ((ah == 0x4E || ah == 0x4F) && out.cflag == 0 && regs.a0 == image &&
            machine.dta + 0x2C <= Memory::size) {
            // Random calls to 0x1A may have moved the DTA anywhere, so the name is read only when
            // the record fits into RAM.
            const std::set<std::string> own = ownNames();
            ++listed;
            EXPECT_EQ(own.count(getText(machine.dta + 0x1F)), 1u) << getText(machine.dta + 0x1F);
        }
        // Lets later find-next calls arrive after their search is gone.
        if (pick(100) == 0) {
            machine.finds.releaseAll();
        }
        if (pick(200) == 0) {
            machine.fd.closeAll();
        }
    }
    expectOpenFilesInside();
    expectCwdInside();
    EXPECT_EQ(outsideTree(), before);
    EXPECT_GT(listed, 10); // the searches did find things
}

} // namespace
