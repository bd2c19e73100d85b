// A device program must never reach a host file outside the virtual root.
#include "base/throwable.h"
#include "directory/directoryconverter.h"
#include "directory/tavikodirectory.h"
#include "directory/unixdirectory.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Differs from an empty host text, which expects the virtual root itself.
const char* const refused = nullptr;

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// Lexically inside root, with no empty, "." or ".." name below it, and inside it on the host
// too once existing links are followed.
::testing::AssertionResult insideRoot(const std::string& path, const std::string& root) {
    // The added "/" makes the match end at a whole name; otherwise /r/rootx would pass as lying
    // below /r/root.
    if (path != root && path.rfind(root + "/", 0) != 0) {
        return ::testing::AssertionFailure() << path << " is not below " << root;
    }
    // at rests on the slash before the next name. For root /r and path /r/a//b it goes from 2 to 4
    // with the name "a", then finds an empty name between the two slashes and fails. A trailing
    // slash fails the same way.
    std::size_t at = root.size();
    while (at < path.size()) {
        // Without a further slash find returns npos, the largest value, so min picks the end of
        // the path and the loop finishes.
        const std::size_t next = std::min(path.find('/', at + 1), path.size());
        const std::string name = path.substr(at + 1, next - at - 1);
        if (name.empty() || name == "." || name == "..") {
            return ::testing::AssertionFailure() << path << " holds the name \"" << name << "\"";
        }
        at = next;
    }
    // weakly_canonical follows links in the part that exists and appends the rest, so a path to a
    // file not yet created can be judged too. The root is resolved as well, because the temporary
    // directory may itself be reached through a link.
    const auto real = std::filesystem::weakly_canonical(path).string();
    const auto realRoot = std::filesystem::canonical(root).string();
    if (real != realRoot && real.rfind(realRoot + "/", 0) != 0) {
        return ::testing::AssertionFailure() << path << " leads to " << real;
    }
    return ::testing::AssertionSuccess();
}

// cwd and path are owned strings because some rows build theirs at run time, such as 2000 repeated
// "..\".
struct Hostile {
    const char* name;
    std::string cwd;  // the device's current directory
    std::string path; // device path
    const char* host; // expected host path below the root, or refused
};

// The virtual root holds deep/er/est and a few links; "outside" lies next to it.
class HostilePath : public testing::TestWithParam<Hostile> {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no link or conversion is
        // tried without a temporary directory.
        ASSERT_FALSE(tmp.root().empty());
        rootPath = tmp.mkdir("root");
        tmp.mkdir("root/deep/er/est");
        tmp.mkdir("outside");
        tmp.write("outside/secret", "secret");
        tmp.link("root/link", tmp.root() + "/outside");
        // The target does not exist, so a check that looks only at existing files would miss that
        // creating a file through this link lands outside the root.
        tmp.link("root/dangling", tmp.root() + "/outside/new");
        tmp.link("root/inner", rootPath + "/deep");
        // A relative link is resolved from the directory that holds it, so this one leads to the
        // parent of the root, where "outside" lies.
        tmp.link("root/up", "..");
        root = std::make_unique<UnixDirectory>(rootPath.c_str());
        device = std::make_unique<TavikoDirectory>(root.get());
    }

    // Members are destroyed in reverse order: the device goes before the root it points to, and
    // the temporary directory goes last.
    TempDir tmp;
    std::string rootPath;
    std::unique_ptr<UnixDirectory> root;
    std::unique_ptr<TavikoDirectory> device;
};

TEST_P(HostilePath, MapsInsideTheRootOrIsRefused) {
    const Hostile& c = GetParam();
    // The row's starting directory must exist on the host, or the expected path would be measured
    // from the wrong place.
    ASSERT_EQ(device->chdir(c.cwd.c_str()), 0);
    const DirectoryConverter converter(device.get(), root.get());
    std::string dst;
    bool converted = false;
    try {
        // An exception leaves converted false, so a throw and a nonzero result both count as a
        // refusal.
        converted = converter.convert(c.path.c_str(), dst) == 0;
    } catch (const DirectoryConverterException&) {
    }
    if (c.host == refused) {
        EXPECT_FALSE(converted) << dst;
    } else {
        ASSERT_TRUE(converted);
        EXPECT_EQ(dst, rootPath + c.host);
    }
    // Runs for each path that was converted, whatever the row expects, so a wrong expectation in
    // the table cannot hide an escape.
    if (converted) {
        EXPECT_TRUE(insideRoot(dst, rootPath));
    }
    // A device chdir either fails or leaves the device somewhere inside the root.
    device->chdir(c.path.c_str());
    std::string now;
    device->getdir(now);
    std::string host;
    ASSERT_NO_THROW(converter.convert(now.c_str(), host)) << now;
    EXPECT_TRUE(insideRoot(host, rootPath));
}

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of Hostile.
void PrintTo(const Hostile& c, std::ostream* os) {
    *os << c.name;
}

// Three levels down, so three ".." reach the root and further ones stay there: five of them
// followed by etc give /etc.
const std::string deep = "\\deep\\er\\est";

// Each name becomes part of a test name, so it must be unique and alphanumeric. Most climbing rows
// expect a path held at the root, not a refusal. In TrailByte5CThenDots the bytes 95 5C 2E 2E form
// one name; the ".." after the next delimiter removes that name, and x ends up directly below the
// root. ManyNames is refused for length: 200 names of one byte, each with a delimiter, make 400
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, HostilePath,
    testing::Values(
        Hostile{"DotDotAtRoot", "\\", "..", ""},
        Hostile{"ChainFromRoot", "\\", "..\\..\\..\\etc\\passwd", "/etc/passwd"},
        Hostile{"ChainFromDeep", deep, "..\\..\\..\\..\\..\\etc", "/etc"},
        Hostile{"OneUpFromDeep", deep, "..\\x", "/deep/er/x"},
        Hostile{"AbsoluteChain", deep, "\\..\\..\\etc", "/etc"},
        Hostile{"DriveChain", "\\", "b:\\..\\..", ""},
        Hostile{"DriveChainFromDeep", deep, "b:\\..\\..\\outside\\secret", "/outside/secret"},
        Hostile{"OtherDrive", "\\", "c:\\..\\..\\etc", refused},
        Hostile{"OtherDriveZ", deep, "z:\\..\\x", refused},
        Hostile{"BareOtherDrive", deep, "a:", refused},
        Hostile{"ColonAfterByte", deep, "\xFF:", refused},
        Hostile{"OtherDriveRelative", deep, "c:x", refused},
        Hostile{"UpperCaseDrive", deep, "B:\\x", "/x"}, Hostile{"BareDrive", deep, "b:", ""},
        Hostile{"DriveWithoutBackslash", "\\", "b:..\\..", ""},
        Hostile{"DriveRelative", deep, "b:x", "/deep/er/est/x"},
        Hostile{"LeadByteThenDelimiterIsOneName", "\\", "a\x81\\x", "/a\x81\\x"},
        Hostile{"LeadByteNameThenUp", "\\", "a\x81\\..\\..", ""},
        Hostile{"LeadingBackslash", deep, "\\", ""},
        Hostile{"DoubledDelimiters", "\\", "\\\\..\\\\..\\\\x\\\\", "/x"},
        Hostile{"TrailingDelimiters", deep, "..\\\\..\\\\", "/deep"},
        Hostile{"DotNames", "\\", "...\\....\\.\\.", "/.../...."},
        Hostile{"NameThenClimb", "\\", "a\\..\\..\\..\\x", "/x"},
        Hostile{"TrailByte5CThenDots", "\\", "\x95\x5C..\\..\\x", "/x"},
        Hostile{"TrailByte5CName", "\\", "\x95\x5C\\..", ""},
        Hostile{"TrailByte5CWithinName", "\\", "\x81\x5C\x81\x5C..", "/\x81\x5C\x81\x5C.."},
        Hostile{"LoneLeadByte", "\\", "x\x95", "/x\x95"},
        Hostile{"HighBytes", "\\", "\xFF\\..\\..\\\x80\xA0\xDF\\Y", "/\x80\xA0\xDF/y"},
        Hostile{"SlashInName", "\\", "a/../../etc", refused},
        Hostile{"SlashDotDot", deep, "../../../../x", refused},
        Hostile{"HostAbsolute", "\\", "/etc/passwd", refused},
        Hostile{"SlashAfterBackslash", "\\", "\\a/..", refused},
        Hostile{"DriveSlash", "\\", "b:/../..", refused},
        Hostile{"LongName", "\\", std::string(300, 'a'), refused},
        Hostile{"VeryLongName", deep, std::string(10000, 'A'), refused},
        Hostile{"ManyDotDots", deep, repeat("..\\", 2000) + "etc", "/etc"},
        Hostile{"ManyNames", "\\", repeat("a\\", 200), refused},
        Hostile{"Wildcards", "\\", "*\\..\\..\\?", "/?"},
        Hostile{"LinkOut", "\\", "\\link\\secret", refused},
        Hostile{"LinkItself", "\\", "link", refused},
        Hostile{"DanglingLinkOut", "\\", "dangling", refused},
        Hostile{"LinkToParent", "\\", "up\\outside\\secret", refused},
        Hostile{"LinkInside", "\\", "inner\\ER", "/inner/er"},
        Hostile{"MissingBelowRoot", "\\", "new\\file.txt", "/new/file.txt"}),
    [](const testing::TestParamInfo<Hostile>& info) { return info.param.name; });

// Each text is empty or reduces to "/", as /tmp/.. does. With such a root the whole host would
// count as inside, so building a converter throws in both directions, while chdir reports 1 even
// for a plain "\".
TEST(HostileRoot, EmptyOrSlashRootRefusesEverything) {
    for (const char* rootText : {"", "/", "//", "/tmp/..", "/."}) {
        UnixDirectory root(rootText);
        TavikoDirectory device(&root);
        EXPECT_FALSE(root.isSetupDirectory()) << rootText;
        EXPECT_THROW(DirectoryConverter(&device, &root), DirectoryConverterException);
        EXPECT_THROW(DirectoryConverter(&root, &device), DirectoryConverterException);
        for (const char* path : {"\\", "b:\\etc\\passwd", "..", "x"}) {
            EXPECT_EQ(device.chdir(path), 1) << rootText << " " << path;
        }
    }
}

TEST(HostileRoot, RootBytesAreNeverRewritten) {
    // A root whose last byte is a Shift-JIS lead byte (as UTF-8 names often are) or that holds
    // a backslash: the device's delimiters must not pair with it or turn it into '/'.
    TempDir tmp;
    for (const std::string& name : {std::string("\xE3\x81\x82"), std::string("a\\b")}) {
        const std::string rootPath = tmp.mkdir(name);
        UnixDirectory root(rootPath.c_str());
        TavikoDirectory device(&root);
        std::string dst;
        // The root and the device text have to be handled apart. In one joined string the root's
        // last byte 0x82 and the following 0x5C would read as a single character, and a backslash
        // would stay in the host path.
        DirectoryConverter(&device, &root).convert("\\game", dst);
        EXPECT_EQ(dst, rootPath + "/game");
        EXPECT_TRUE(insideRoot(dst, rootPath));
    }
}

TEST(HostileHostPath, OutsideTheRootNeverBecomesADevicePath) {
    TempDir tmp;
    const std::string rootPath = tmp.mkdir("root");
    UnixDirectory root(rootPath.c_str());
    TavikoDirectory device(&root);
    const DirectoryConverter converter(&root, &device);
    // Includes near misses of the root's text: the same text with an "x" added, and the same text
    // one byte short. Both would slip past a careless prefix comparison.
    const std::string outside[] = {
        "/etc/passwd",
        rootPath + "/../outside",
        rootPath + "/a/../../outside",
        rootPath + "x/a.exf",
        rootPath.substr(0, rootPath.size() - 1),
        tmp.root(),
        "/",
        "../outside",
        "a/../../outside",
        rootPath + "/a\\..\\..\\b",
        rootPath + "/" + std::string(300, 'n'),
    };
    for (const std::string& path : outside) {
        std::string dst;
        EXPECT_THROW(converter.convert(path.c_str(), dst), DirectoryConverterException) << path;
    }
    std::string dst;
    // A ".." that stays inside the root is resolved, not refused: sub is removed again, although
    // no such directory was created.
    converter.convert((rootPath + "/sub/../a.exf").c_str(), dst);
    EXPECT_EQ(dst, "b:\\a.exf");
}

} // namespace
