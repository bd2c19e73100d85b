/*
 * Checks the DOS directory, delete and rename calls against a real host directory tree. op() puts
 * the names in device memory, issues one function by its AH number and returns the registers,
 * where carry and AX tell success or the DOS error; cdir() reads the current directory back
 * through function 0x47. Table rows run in order on one machine, so a row starts from the files
 * and current directory that earlier rows left. Host-side checks then show what happened on disk.
 */
#include "ravuzfixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class RavuzDirTest : public RavuzTest {
protected:
    // Runs AH with path at DS:DX and DS:SI (and newName at ES:DI); the image after.
    X86 op(uint8_t ah, const std::string& path, const std::string& newName = "") {
        putText(text1, path);
        putText(text2, newName);
        // The path address goes into both DX and SI because the calls differ: mkdir and chdir read
        // DS:DX, while getcdir writes its answer to DS:SI.
        return call(
            X86{.ax = static_cast<uint16_t>(ah << 8), .dx = text1, .si = text1, .di = text2});
    }
    std::string cdir() {
        call(X86{.ax = 0x4700, .si = text2});
        return getText(text2);
    }
};

TEST_F(RavuzDirTest, MkdirChdirGetcdirRmdir) {
    struct Case {
        const char* what;
        uint8_t ah;
        const char* path;
        int cflag;
        const char* cwd; // getcdir after the call
    };
    // Row order matters: "rmdir non-empty" fails because Save is still inside GAME. The reported
    // directory keeps the spelling of the chdir call: GAME and Save are entered as Game and save,
    // giving \Game\save. Going up stops at the root, so three ".." from two levels deep succeed.
    // 0x81 is a Shift-JIS lead byte, so the 0x5C after it belongs to the name although it equals a
    // backslash.
    const Case cases[] = {
        {"getcdir at the root", 0x47, "", 0, ""},
        {"mkdir", 0x39, "GAME", 0, ""},
        {"mkdir again", 0x39, "game", 1, ""},
        {"mkdir in missing", 0x39, "none\\x", 1, ""},
        {"chdir", 0x3B, "Game", 0, "\\Game"},
        {"mkdir relative", 0x39, "Save", 0, "\\Game"},
        {"chdir deeper", 0x3B, "save", 0, "\\Game\\save"},
        {"chdir missing", 0x3B, "nothing", 1, "\\Game\\save"},
        {"rmdir current", 0x3A, "\\game\\save", 1, "\\Game\\save"},
        {"rmdir parent of current", 0x3A, "..", 1, "\\Game\\save"},
        {"rmdir root", 0x3A, "\\", 1, "\\Game\\save"},
        {"chdir up", 0x3B, "..\\..\\..", 0, ""},
        {"rmdir non-empty", 0x3A, "game", 1, ""},
        {"rmdir", 0x3A, "game\\save", 0, ""},
        {"rmdir missing", 0x3A, "game\\save", 1, ""},
        {"rmdir a file", 0x3A, "file.txt", 1, ""},
        {"chdir to a file", 0x3B, "file.txt", 1, ""},
        {"chdir other drive", 0x3B, "c:", 1, ""},
        {"chdir other drive root", 0x3B, "a:\\game", 1, ""},
        {"chdir drive b", 0x3B, "B:\\GAME", 0, "\\GAME"},
        {"chdir bare drive", 0x3B, "b:", 0, ""},
        {"mkdir lone lead byte", 0x39, "a\x81", 1, ""},
        {"mkdir whole character", 0x39, "a\x81\x5C", 0, ""},
        {"chdir whole character", 0x3B, "a\x81\x5C", 0, "\\a\x81\x5C"},
        {"chdir up again", 0x3B, "..", 0, ""},
    };
    tmp.write("root/file.txt", "f");
    // With this directory present, taking the 0x5C of a\x81\x5C for a separator would name an
    // existing directory, and the mkdir that must succeed would fail.
    tmp.mkdir("root/a\x81"); // made on the host, not by the device
    for (const Case& c : cases) {
        const X86 out = op(c.ah, c.path);
        EXPECT_EQ(out.cflag, c.cflag) << c.what;
        EXPECT_EQ(cdir(), c.cwd) << c.what;
    }
    EXPECT_TRUE(exists("game"));
    EXPECT_FALSE(exists("game/save"));
    EXPECT_TRUE(exists("a\x81\x5C"));
    EXPECT_EQ(op(0x3B, "a\x81").cflag, 1); // never enters the host's name either
}

// getcdir answers in 64 bytes: a directory it could not tell whole cannot be entered.
TEST_F(RavuzDirTest, GetcdirAlwaysAnswersWhole) {
    std::string levels; // fifteen levels, 60 bytes
    for (int i = 0; i < 15; ++i) {
        levels += "\\d" + std::to_string(10 + i);
    }
    const std::string sjis60 = "\\" + std::string(59, 'x') + "\x82\xA0"; // 62 bytes
    const std::string sjis61 = "\\" + std::string(60, 'x') + "\x82\xA0"; // 63 bytes
    const std::string sjis62 = "\\" + std::string(61, 'x') + "\x82\xA0"; // 64 bytes
    struct Case {
        const char* what;
        std::string path;
        int ax; // 0: entered
    };
    // The limit counts the leading backslash and the ending zero: 63 bytes of text plus the zero
    // fill the buffer, so 63 is entered and 64 is refused. The fifteen levels take 60 bytes; \ab
    // makes 63 and \abc makes 64.
    const Case cases[] = {
        {"62 bytes", "\\" + std::string(61, 'n'), 0},  {"63 bytes", "\\" + std::string(62, 'n'), 0},
        {"64 bytes", "\\" + std::string(63, 'n'), 3},  {"fifteen levels and 3", levels + "\\ab", 0},
        {"fifteen levels and 4", levels + "\\abc", 3}, {"double-byte end at 62", sjis60, 0},
        {"double-byte end at 63", sjis61, 0},          {"double-byte end at 64", sjis62, 3},
    };
    for (const Case& c : cases) {
        std::string hostPath = "root" + c.path;
        std::replace(hostPath.begin(), hostPath.end(), '\\', '/');
        if (c.path.find('\x82') != std::string::npos) {
            hostPath = "root/" + c.path.substr(1); // the trail byte 0xA0 is no delimiter
        }
        // The directory exists on the host in the refused cases too, so error 3 comes from the
        // length and not from a missing path.
        tmp.mkdir(hostPath);
        // Back to the root first, so that after a refused chdir the expected answer is empty and
        // not the previous row's directory.
        ASSERT_EQ(op(0x3B, "\\").cflag, 0);
        const X86 out = op(0x3B, c.path);
        EXPECT_EQ(out.cflag, c.ax != 0 ? 1 : 0) << c.what;
        if (c.ax != 0) {
            EXPECT_EQ(out.ax, c.ax) << c.what;
        }
        // Marks more than the 64 bytes getcdir may fill, so a write one byte too far shows at
        // offset 64.
        for (unsigned long i = 0; i < 80; ++i) {
            machine.memory.write8(text2 + i, 0xEE);
        }
        EXPECT_EQ(call(X86{.ax = 0x4700, .si = text2}).cflag, 0) << c.what;
        EXPECT_EQ(getText(text2), c.ax == 0 ? c.path : std::string()) << c.what;
        EXPECT_EQ(machine.memory.read8_u(text2 + 64), 0xEEu) << c.what;
    }
    // A relative step past the limit is refused too, and the directory stays.
    ASSERT_EQ(op(0x3B, levels + "\\ab").cflag, 0);
    tmp.mkdir("root" +
              std::string("/d10/d11/d12/d13/d14/d15/d16/d17/d18/d19/d20/d21/d22/d23/d24/ab/c"));
    EXPECT_EQ(op(0x3B, "c").ax, 3);
    EXPECT_EQ(cdir(), levels + "\\ab");

    // At the end of device RAM the text is cut there.
    call(X86{.ax = 0x4700, .si = 0xFFFC, .ds = 0x11});
    // 0x11:0xFFFC lies four bytes before the end, so three characters and the ending zero are
    // stored; the cut text is still terminated.
    EXPECT_EQ(getBytes(Memory::size - 4, 4), std::string("\\d1\0", 4));
}

TEST_F(RavuzDirTest, DeleteAndRename) {
    tmp.mkdir("root/sub");
    tmp.mkdir("root/empty");
    tmp.write("root/a.txt", "a");
    tmp.write("root/b.txt", "b");
    tmp.write("root/sub/c.txt", "c");
    struct Case {
        const char* what;
        uint8_t ah;
        const char* path;
        const char* newName;
        int ax; // -1: unchecked (success leaves AX)
        int cflag;
    };
    // Error 2 is a missing file, 3 an unusable path or drive, 5 a refused operation. Rows feed
    // later ones: b.txt becomes B2.TXT, is found as b2.txt and moved into sub, and empty becomes
    // full, the source of the last two rows.
    const Case cases[] = {
        {"delete", 0x41, "A.TXT", "", -1, 0},
        {"delete again", 0x41, "a.txt", "", 2, 1},
        {"delete in missing dir", 0x41, "nodir\\a.txt", "", 3, 1},
        {"delete a directory", 0x41, "empty", "", 5, 1},
        {"delete the root", 0x41, "\\", "", 5, 1},
        {"delete other drive", 0x41, "c:\\b.txt", "", 3, 1},
        {"delete below", 0x41, "sub\\c.txt", "", -1, 0},
        {"rename", 0x56, "b.txt", "B2.TXT", -1, 0},
        {"rename missing", 0x56, "b.txt", "b3.txt", 2, 1},
        {"rename from missing dir", 0x56, "no\\b.txt", "b3.txt", 3, 1},
        {"rename into missing dir", 0x56, "b2.txt", "no\\b.txt", 3, 1},
        {"rename onto existing", 0x56, "b2.txt", "empty", 5, 1},
        {"rename into a directory", 0x56, "b2.txt", "sub\\b.txt", -1, 0},
        {"rename a directory", 0x56, "empty", "full", -1, 0},
        {"rename the root", 0x56, "\\", "x", 5, 1},
        {"rename to lone lead byte", 0x56, "full", "x\x95", 3, 1},
        {"rename to other drive", 0x56, "full", "c:\\x", 3, 1},
    };
    for (const Case& c : cases) {
        const X86 out = op(c.ah, c.path, c.newName);
        if (c.ax >= 0) {
            EXPECT_EQ(out.ax, c.ax) << c.what;
        }
        EXPECT_EQ(out.cflag, c.cflag) << c.what;
    }
    EXPECT_FALSE(exists("a.txt"));
    EXPECT_FALSE(exists("sub/c.txt"));
    EXPECT_EQ(TempDir::read(host("sub/b.txt")), "b");
    EXPECT_EQ(TempDir::read(host("b2.txt")), "");
    EXPECT_TRUE(exists("full"));
    EXPECT_FALSE(exists("empty"));
    EXPECT_FALSE(exists("x\x95"));
}

TEST_F(RavuzDirTest, RenameOfTheCurrentDirectoryIsRefused) {
    tmp.mkdir("root/a/b");
    ASSERT_EQ(op(0x3B, "a\\b").cflag, 0);
    // The current directory is \a\b, so renaming its parent would cut it off just as renaming the
    // directory itself would.
    EXPECT_EQ(op(0x56, "\\a", "\\z").ax, 5);
    EXPECT_EQ(op(0x56, "\\a\\b", "\\z").ax, 5);
    EXPECT_TRUE(exists("a/b"));
}

TEST_F(RavuzDirTest, NewNamesEndingInALoneLeadByteAreRefused) {
    for (const uint8_t ah : {0x3C, 0x5B, 0x39}) {
        const X86 out = op(ah, "name\x81");
        EXPECT_EQ(out.cflag, 1) << int(ah);
    }
    // The carry flag alone would not reveal an entry made before the refusal, so the root must
    // still be empty.
    EXPECT_EQ(snapshot(rootPath).size(), 0u);
    // An existing host file of such a name can still be opened.
    tmp.write("root/old\x81", "old");
    const X86 out = op(0x3D, "old\x81");
    EXPECT_EQ(out.cflag, 0);
}

} // namespace
