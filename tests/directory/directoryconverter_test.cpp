/*
 * Checks how path text is translated between a device with backslash paths and a host directory
 * tree, in both directions. A converter is built from a source and a target directory; convert
 * resolves the text against the source and either writes the target form and returns 0, or throws
 * and leaves dst untouched. Tables of input and expected output run through one checking helper.
 * The other tests cover directories without a path, the length limit and the log line. The log
 * test changes the process-wide Log, so it must restore the level and release its output before it
 * ends.
 */
#include "directory/directoryconverter.h"

#include "base/throwable.h"
#include "directory/dosdirectory.h"
#include "directory/tavikodirectory.h"
#include "directory/unixdirectory.h"
#include "log/log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Compared as a pointer, so a null dst marks a refusal while an empty string would still be an
// ordinary expected result.
const char* const refused = nullptr;

struct Case {
    const char* src;
    const char* dst; // refused: DirectoryConverterException
};

// dst starts as "stale" so both outcomes can be told apart: a refusal must leave that text alone,
// and a success must replace it, not append to it.
void expectConvert(const DirectoryConverter& converter, const Case& c) {
    std::string dst = "stale";
    if (c.dst == refused) {
        EXPECT_THROW(converter.convert(c.src, dst), DirectoryConverterException) << c.src;
        EXPECT_EQ(dst, "stale") << c.src;
    } else {
        // The outer check catches an unexpected exception and reports the source path, so the
        // remaining rows of a table still run.
        EXPECT_NO_THROW(EXPECT_EQ(converter.convert(c.src, dst), 0)) << c.src;
        EXPECT_EQ(dst, c.dst) << c.src;
    }
}

// The virtual root /home/u/root (absent on the host) with the device in \game.
class ConverterTest : public testing::Test {
protected:
    // Must stay declared before device, which is constructed with its address; members are built
    // in this order and destroyed in reverse.
    UnixDirectory root{"/home/u/root"};
    TavikoDirectory device{&root, "b:\\game"};
};

// Relative text starts at \game, absolute text and a bare drive at the virtual root. Surplus ".."
// stops at that root: "..\..\X" goes from game to the root, stays there for the second "..", and
// gives /home/u/root/x.
TEST_F(ConverterTest, DeviceToHost) {
    const DirectoryConverter converter(&device, &root);
    const Case cases[] = {
        {"Data\\Save.DAT", "/home/u/root/game/data/save.dat"},
        {"b:\\..\\x", "/home/u/root/x"},
        {"b:", "/home/u/root"},
        {"b:\\", "/home/u/root"},
        {"\\", "/home/u/root"},
        {"", "/home/u/root/game"},
        {"..\\..\\X", "/home/u/root/x"},
        {"B:\\Other", "/home/u/root/other"},
        {"c:\\Other", refused}, // the device has one drive
        {"\\A\\\\B\\", "/home/u/root/a/b"},
        {"*.EXF", "/home/u/root/game/*.exf"},
        // The trail byte 0x5C stays a byte of the name, neither split nor turned into '/'.
        {"\x95\x5C\\Sub", "/home/u/root/game/\x95\x5C/sub"},
        {"\\\x95\x5C", "/home/u/root/\x95\x5C"},
        // Lower-casing changes single-byte letters only: trail bytes stay.
        {"\x82\x41\x82\x60", "/home/u/root/game/\x82\x41\x82\x60"},
        {"A\x82\x41Z", "/home/u/root/game/a\x82\x41z"},
        {"a/b", refused}, // '/' is no device delimiter
    };
    for (const Case& c : cases) {
        expectConvert(converter, c);
    }
}

// The host root itself becomes a bare "b:", and the device's current directory \game plays no
// part. Unlike the device side, ".." is not held at the root: /home/u/root/../x resolves to
// /home/u/x and is refused. The match goes by whole names, so rootx does not count as root.
TEST_F(ConverterTest, HostToDevice) {
    const DirectoryConverter converter(&root, &device);
    const Case cases[] = {
        {"/home/u/root/game/a.exf", "b:\\game\\a.exf"},
        {"/home/u/root/Game/A.EXF", "b:\\Game\\A.EXF"}, // case kept
        {"/home/u/root", "b:"},
        {"/home/u/root/", "b:"},
        {"/home/u/root//x/./y/../z", "b:\\x\\z"},
        {"/home/u/root/\x95\x5C.exf", "b:\\\x95\x5C.exf"},
        {"/home/u/other/a.exf", refused},
        {"/home/u/rootx/a.exf", refused},
        {"/home/u/root/../x", refused},
        {"/home/u", refused},
        {"/", refused},
        {"../x", refused},
        {"/home/u/root/a\\..\\..\\b", refused}, // '\' would be a device delimiter
        // Found by fuzz_directory: a name ending in a lone lead byte (UTF-8 U+3042 read as
        // Shift-JIS) would swallow the delimiter after it; at the end nothing follows it.
        {"/home/u/root/\xE3\x81\x82/a.exf", refused},
        {"/home/u/root/a\x81/b", refused},
        {"/home/u/root/game/a\x81", "b:\\game\\a\x81"},
    };
    for (const Case& c : cases) {
        expectConvert(converter, c);
    }
}

TEST_F(ConverterTest, ReplacePathDelimiter) {
    const DirectoryConverter toHost(&device, &root);
    std::string path = "\\a\\\x95\x5C\\b";
    toHost.replacePathDelimiter(path);
    EXPECT_EQ(path, "/a/\x95\x5C/b");
    const DirectoryConverter toDevice(&root, &device);
    path = "/a/\x95\x5C/b";
    toDevice.replacePathDelimiter(path);
    EXPECT_EQ(path, "\\a\\\x95\x5C\\b");
    // Source and target both use the backslash here, so nothing is exchanged and the '/' stays as
    // it is.
    DosDirectory dos("c:\\x");
    const DirectoryConverter same(&dos, &device);
    path = "\\a/b";
    same.replacePathDelimiter(path);
    EXPECT_EQ(path, "\\a/b");
}

// A converter needs two directories that both have a path. "/" counts as unset just like an empty
// text, whichever side it is on.
TEST_F(ConverterTest, RefusesMissingOrUnsetDirectories) {
    UnixDirectory unsetRoot("/");
    UnixDirectory noRoot("");
    DosDirectory unsetDos;
    EXPECT_THROW(DirectoryConverter(nullptr, &root), DirectoryConverterException);
    EXPECT_THROW(DirectoryConverter(&device, nullptr), DirectoryConverterException);
    EXPECT_THROW(DirectoryConverter(&device, &unsetRoot), DirectoryConverterException);
    EXPECT_THROW(DirectoryConverter(&device, &noRoot), DirectoryConverterException);
    EXPECT_THROW(DirectoryConverter(&unsetRoot, &device), DirectoryConverterException);
    EXPECT_THROW(DirectoryConverter(&unsetDos, &root), DirectoryConverterException);
    // A directory that loses its path after the converter was made.
    UnixDirectory later("/r");
    const DirectoryConverter converter(&device, &later);
    // The converter sees this change because it refers to the directory itself, so a check at
    // construction alone would not be enough.
    later.setdir("");
    std::string dst;
    EXPECT_THROW(converter.convert("a", dst), DirectoryConverterException);
}

// With a DOS source, the source's own directory corresponds to the host root: c:\x\Y loses c:\x
// and becomes /home/u/root/y. "\z" is on the right drive but not below c:\x, so it is refused.
TEST_F(ConverterTest, DosSourceWithAnotherDriveIsRefused) {
    DosDirectory dos("c:\\x");
    const DirectoryConverter converter(&dos, &root);
    expectConvert(converter, {"c:\\x\\Y", "/home/u/root/y"});
    expectConvert(converter, {"d:\\x\\y", refused});
    expectConvert(converter, {"\\z", refused});
}

TEST_F(ConverterTest, ResultLongerThanTheBuffersIsRefused) {
    const DirectoryConverter converter(&device, &root);
    const std::string rootText = "/home/u/root";
    // "/home/u/root" + "/" + name: 255 bytes fit, 256 do not.
    const std::string fits(DirectoryConverter::maxPathLength - rootText.size() - 1, 'a');
    const std::string tooLong = fits + "a";
    // The Case points into temporary strings, which live until this whole statement ends. Storing
    // the Case in a variable first would leave it with dangling pointers.
    expectConvert(converter, {("\\" + fits).c_str(), (rootText + "/" + fits).c_str()});
    expectConvert(converter, {("\\" + tooLong).c_str(), refused});
    // A long source that resolves to a short path is fine.
    std::string climbing;
    // This makes 1500 bytes of source, far over the limit, yet each ".." stops at the root; the
    // limit applies to the result.
    for (int i = 0; i < 500; ++i) {
        climbing += "..\\";
    }
    expectConvert(converter, {(climbing + "x").c_str(), "/home/u/root/x"});
    const DirectoryConverter back(&root, &device);
    const std::string host = rootText + "/" + std::string(300, 'h');
    expectConvert(back, {host.c_str(), refused});
}

// Only borrows the string it appends to, while Log owns the object through a unique_ptr. The
// string must therefore outlive the time the output is installed.
class CaptureLog : public LogOutput {
public:
    explicit CaptureLog(std::string* text) : text(text) {}
    void output(const char* line) override { *text += line; }

private:
    std::string* text;
};

TEST_F(ConverterTest, LogsEachConversion) {
    std::string text;
    Log::getInstance()->setLogOutput(std::make_unique<CaptureLog>(&text));
    const Log::LogLevel level = Log::getInstance()->getLogLevel();
    Log::getInstance()->setLogLevel(Log::LogLevel::Info);
    std::string dst;
    DirectoryConverter(&device, &root).convert("Data\\Save.DAT", dst);
    try {
        // This conversion is refused, and the expected text below holds one line, so a refusal
        // must add nothing to the log.
        DirectoryConverter(&device, &root).convert("a/b", dst);
    } catch (const DirectoryConverterException&) {
    }
    Log::getInstance()->setLogLevel(level);
    // Releases the CaptureLog while text still exists; left installed, it would write through a
    // dangling pointer on the next log line.
    Log::getInstance()->freeLogOutput();
    EXPECT_EQ(text,
              "Directory convert \"Data\\Save.DAT\" -> \"/home/u/root/game/data/save.dat\"\n");
}

} // namespace
