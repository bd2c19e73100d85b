/*
 * Checks how host file names map to the short names a device can express, and back. A DeviceNames
 * is built from all names of a directory at once, because whether a name needs an alias, and which
 * number it gets, depends on its neighbours. The tests go from the rule for a single name to the
 * aliases of whole lists, then to the lookup from a folded device name to the host's file.
 */
#include "directory/devicenames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::pair<std::string, std::string>>; // host, device

// Asks for the names in the order of hosts, so the result can be compared pair by pair with the
// list given.
Names deviceNames(const std::vector<std::string>& hosts) {
    const DeviceNames names(hosts);
    Names out;
    for (const std::string& h : hosts) {
        out.emplace_back(h, names.deviceName(h));
    }
    return out;
}

// The limits are 8 bytes before the dot and 3 after it, with one dot at most. A leading dot starts
// no extension: .hidden fits as a 7-byte name.
TEST(DeviceNames, FitsDevice) {
    const struct {
        std::string name;
        bool fits;
    } cases[] = {
        {"a.exf", true},
        {"ABCDEFGH.TXT", true},
        {"abcdefghi", false},
        {"abcdefghi.t", false},
        {"abc.text", false},
        {"a.b.c", false},
        {".hidden", true},
        {".hidden_and_long", false},
        {"\x83\x41\x83\x43.TXT", true},
        {"name\x81", false}, // a lone lead byte
        {"a b.txt", true},
        {"a\\b", false},
        {"a:b", false},
        {"a*b", false},
        {"tab\t", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceNames::fitsDevice(c.name), c.fits) << c.name;
    }
}

// An alias is at most 6 bytes of the capitalised stem, ~n, and 3 bytes of extension:
// important_report.tmp becomes IMPORT~1.TMP. Numbers are counted per full alias, so IMPORT~1
// without an extension can stand beside it. Names differing only in case collide as well.
TEST(DeviceNames, AliasesOnlyWhereTheDeviceCannotSayTheName) {
    const struct {
        const char* what;
        std::vector<std::string> hosts;
        Names expected;
    } cases[] = {
        {"own names",
         {"a.exf", "B.EXF", "Mixed.Dat", ".", ".."},
         {{"a.exf", "a.exf"},
          {"B.EXF", "B.EXF"},
          {"Mixed.Dat", "Mixed.Dat"},
          {".", "."},
          {"..", ".."}}},
        {"a lower-case twin keeps its name",
         {"B.EXF", "b.exf"},
         {{"B.EXF", "B~1.EXF"}, {"b.exf", "b.exf"}}},
        {"two capital spellings", {"B.Exf", "B.EXF"}, {{"B.Exf", "B~2.EXF"}, {"B.EXF", "B~1.EXF"}}},
        {"long names",
         {"important_report.tmp", "important_re", "important_rest.tmp"},
         {{"important_report.tmp", "IMPORT~1.TMP"},
          {"important_re", "IMPORT~1"},
          {"important_rest.tmp", "IMPORT~2.TMP"}}},
        {"an alias already taken by a file",
         {"import~1.tmp", "important_report.tmp"},
         {{"import~1.tmp", "import~1.tmp"}, {"important_report.tmp", "IMPORT~2.TMP"}}},
        {"odd characters",
         {"my file+1.jpeg", "a.b.c", ".config_files", "x\\y"},
         {{"my file+1.jpeg", "MYFILE~1.JPE"},
          {"a.b.c", "AB~1.C"},
          {".config_files", "CONFIG~1"},
          {"x\\y", "X_Y~1"}}},
        {"double-byte characters stay whole",
         {"\x83\x41\x83\x43\x83\x45\x83\x47.txt.bak"},
         {{"\x83\x41\x83\x43\x83\x45\x83\x47.txt.bak", "\x83\x41\x83\x43\x83\x45~1.BAK"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deviceNames(c.hosts), c.expected) << c.what;
        // The same content in another order gives the same names.
        std::vector<std::string> reversed(c.hosts.rbegin(), c.hosts.rend());
        Names again = deviceNames(reversed);
        // Back to the order of the expected list; only the order of construction differed.
        std::reverse(again.begin(), again.end());
        EXPECT_EQ(again, c.expected) << c.what;
    }
}

TEST(DeviceNames, HostNameOfAFoldedDeviceName) {
    // Twin and twin fold alike, so the capital one is reached through its alias, TWIN~1.
    const DeviceNames names({"README.TXT", "important_report.tmp", "Twin", "twin"});
    const struct {
        const char* folded;
        const char* host;
    } cases[] = {
        {"readme.txt", "README.TXT"},
        {"import~1.tmp", "important_report.tmp"},
        {"twin", "twin"},
        {"twin~1", "Twin"},
        {"important_report.tmp", ""}, // the long name is the host's, not a device name
        {"README.TXT", ""},           // only folded names are looked up
        {"none", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names.hostName(c.folded), c.host) << c.folded;
    }
}

} // namespace
