#include "ravuzfixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RavuzNames : public RavuzTest {
protected:
    X86 op(uint8_t ah, const std::string& path, uint8_t al = 0, const std::string& newName = "") {
        putText(text1, path);
        putText(text2, newName);
        return call(
            X86{.ax = static_cast<uint16_t>(ah << 8 | al), .dx = text1, .si = text1, .di = text2});
    }
    X86 writeAll(uint16_t handle, const std::string& bytes) {
        putText(0x4000, bytes);
        return call(X86{
            .ax = 0x4000, .bx = handle, .cx = static_cast<uint16_t>(bytes.size()), .dx = 0x4000});
    }
    std::string readAll(uint16_t handle) {
        const X86 out = call(X86{.ax = 0x3F00, .bx = handle, .cx = 200, .dx = 0x4000});
        return out.cflag != 0 ? std::string() : getBytes(0x4000, out.ax);
    }
    // The names find-first and find-next report for pattern.
    std::vector<std::string> find(const std::string& pattern) {
        std::vector<std::string> names;
        putText(text1, pattern);
        for (X86 out = call(X86{.ax = 0x4E00, .dx = text1}); out.cflag == 0 && names.size() < 50;
             out = call(X86{.ax = 0x4F00})) {
            names.push_back(getText(machine.dta + 0x1F));
        }
        return names;
    }
};

// Two device names are one host file only when they differ in the case of single-byte
// letters: trail bytes of double-byte characters are never folded.
TEST_F(RavuzNames, SameHostFileOnlyForSingleByteCase) {
    const struct {
        const char* what;
        std::string first, second;
        bool same;
    } cases[] = {
        {"a-i / dji-tsu", "\x83\x41\x83\x43.TXT", "\x83\x61\x83\x63.TXT", false},
        {"su / be", "\x83\x58.DAT", "\x83\x78.DAT", false},
        {"FILE / file", "FILE.TXT", "file.txt", true},
        {"mixed case around a kanji", "A\x8A\x41z.D", "a\x8A\x41Z.d", true},
    };
    for (const auto& c : cases) {
        const X86 one = op(0x3C, c.first);
        ASSERT_EQ(one.cflag, 0) << c.what;
        ASSERT_EQ(writeAll(one.ax, "first").ax, 5);
        ASSERT_EQ(call(X86{.ax = 0x3E00, .bx = one.ax}).cflag, 0);
        // crnew refuses a name that is already a file.
        const X86 two = op(0x5B, c.second);
        EXPECT_EQ(two.cflag, c.same ? 1 : 0) << c.what;
        if (!c.same) {
            ASSERT_EQ(writeAll(two.ax, "second").ax, 6);
            ASSERT_EQ(call(X86{.ax = 0x3E00, .bx = two.ax}).cflag, 0);
        } else {
            EXPECT_EQ(two.ax, 0x50) << c.what;
        }
        const X86 again = op(0x3D, c.first);
        ASSERT_EQ(again.cflag, 0) << c.what;
        EXPECT_EQ(readAll(again.ax), "first") << c.what;
        call(X86{.ax = 0x3E00, .bx = again.ax});
        // Deleting the second leaves the first unless they are one file.
        EXPECT_EQ(op(0x41, c.second).cflag, 0) << c.what;
        EXPECT_EQ(op(0x3D, c.first).cflag, c.same ? 1 : 0) << c.what;
    }
}

// Names the device cannot say come back from a search as names that open, and delete, that
// very file.
TEST_F(RavuzNames, HostNamesAreReachedByTheNameASearchReports) {
    tmp.write("root/README.TXT", "readme");
    tmp.write("root/Data.Bin", "data");
    tmp.write("root/important_report.tmp", "report");
    tmp.write("root/important_re", "other");
    tmp.write("root/notes for you.text", "notes");
    tmp.write("root/legacy.dat", "legacy");
    tmp.write("root/Twin.txt", "upper twin");
    tmp.write("root/twin.txt", "lower twin");
    const std::vector<std::string> expected = {"Data.Bin",     "README.TXT",   "TWIN~1.TXT",
                                               "IMPORT~1",     "IMPORT~1.TMP", "legacy.dat",
                                               "NOTESF~1.TEX", "twin.txt"};
    const std::map<std::string, std::string> content = {
        {"Data.Bin", "data"},      {"README.TXT", "readme"},   {"TWIN~1.TXT", "upper twin"},
        {"IMPORT~1", "other"},     {"IMPORT~1.TMP", "report"}, {"legacy.dat", "legacy"},
        {"NOTESF~1.TEX", "notes"}, {"twin.txt", "lower twin"}};
    EXPECT_EQ(find("*"), expected);
    // The same aliases every time.
    EXPECT_EQ(find("*"), expected);
    for (const std::string& name : expected) {
        const X86 out = op(0x3D, name);
        ASSERT_EQ(out.cflag, 0) << name;
        EXPECT_EQ(readAll(out.ax), content.at(name)) << name;
        call(X86{.ax = 0x3E00, .bx = out.ax});
    }
    // Any case of the reported name opens it: the device folds names.
    EXPECT_EQ(op(0x3D, "readme.txt").cflag, 0);
    EXPECT_EQ(op(0x3D, "import~1.tmp").cflag, 0);
    EXPECT_EQ(op(0x3D, "LEGACY.DAT").cflag, 0);
    machine.fd.closeAll();
    // Deleting each by its reported name removes that file and no other.
    std::size_t left = expected.size();
    for (const std::string& name : expected) {
        ASSERT_EQ(op(0x41, name).cflag, 0) << name;
        EXPECT_EQ(snapshot(rootPath).size(), --left) << name;
    }
}

// The deletion that once removed a different file whose name was the cut one.
TEST_F(RavuzNames, DeletingWhatASearchFoundDeletesThatFile) {
    tmp.write("root/important_report.tmp", "report");
    tmp.write("root/important_re", "keep me");
    const std::vector<std::string> found = find("*.tmp");
    ASSERT_EQ(found, std::vector<std::string>{"IMPORT~1.TMP"});
    EXPECT_EQ(op(0x41, found[0]).cflag, 0);
    EXPECT_FALSE(exists("important_report.tmp"));
    EXPECT_EQ(TempDir::read(host("important_re")), "keep me");
    // The cut name of old is no name at all now.
    tmp.write("root/important_report.tmp", "report");
    EXPECT_EQ(op(0x41, "important_re").cflag, 0); // the file of that very name
    EXPECT_TRUE(exists("important_report.tmp"));
}

// Creating a name that is another file's alias is refused; creating a name whose only host
// file has capitals reaches that file instead of making a lower-case twin.
TEST_F(RavuzNames, NewNamesNeverShadowExistingFiles) {
    tmp.write("root/important_report.tmp", "report");
    tmp.write("root/B.EXF", "upper");
    tmp.mkdir("root/Games");
    const struct {
        const char* what;
        uint8_t ah;
        const char* path;
        const char* newName;
        int ax;
    } refused[] = {
        {"create an alias", 0x3C, "IMPORT~1.TMP", "", 5},
        {"crnew an alias", 0x5B, "import~1.tmp", "", 5},
        {"mkdir an alias", 0x39, "IMPORT~1.TMP", "", 5},
        {"rename onto an alias", 0x56, "B.EXF", "IMPORT~1.TMP", 5},
        {"crnew a capital name", 0x5B, "b.exf", "", 0x50},
        {"mkdir a capital name", 0x39, "GAMES", "", 5},
    };
    for (const auto& c : refused) {
        const X86 out = op(c.ah, c.path, 0, c.newName);
        EXPECT_EQ(out.cflag, 1) << c.what;
        EXPECT_EQ(out.ax, c.ax) << c.what;
    }
    EXPECT_EQ(TempDir::read(host("important_report.tmp")), "report");
    const X86 created = op(0x3C, "b.exf");
    ASSERT_EQ(created.cflag, 0);
    writeAll(created.ax, "new");
    EXPECT_EQ(TempDir::read(host("B.EXF")), "new");
    EXPECT_FALSE(exists("b.exf"));
    // A directory with capitals is entered and written into by its folded name.
    EXPECT_EQ(op(0x3B, "GAMES").cflag, 0);
    EXPECT_EQ(op(0x3C, "SAVE.DAT").cflag, 0);
    EXPECT_TRUE(exists("Games/save.dat"));
    EXPECT_FALSE(exists("games"));
}

} // namespace
