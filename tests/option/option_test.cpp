/*
 * Exercises Option, the settings store, from its defaults through loading, saving, overriding and
 * copying. Two forms of each setting exist side by side: the parsed value behind the getters and
 * the text in the option list. load fills the list from a file and parses it into the settings,
 * adding current values for absent keys; setters change the parsed value alone until
 * syncToOptionList copies it to the list, and save writes the list. Warnings for texts that do not
 * parse go to standard error, so the tests capture that stream around load.
 */
#include "option/option.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <functional>

#include <ostream>
#include <random>
#include <string>

using namespace std::string_literals;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Shared by the tests that expect an untouched store. Both text settings start as empty strings
// and not as null, which EXPECT_STREQ tells apart.
void expectDefaults(const Option& o) {
    EXPECT_FALSE(o.get_warn_odd_access());
    EXPECT_FALSE(o.get_enable_sound());
    EXPECT_FALSE(o.get_enable_cpu_timer());
    EXPECT_EQ(o.get_cpu_speed(), 100);
    EXPECT_EQ(o.get_timer_speed(), 0);
    EXPECT_STREQ(o.get_root_directory(), "");
    EXPECT_TRUE(o.get_after_image());
    EXPECT_TRUE(o.get_anti_alias());
    EXPECT_EQ(o.get_expansion(), 2);
    EXPECT_EQ(o.get_ai_value(), 8);
    EXPECT_FALSE(o.get_useIso8859_1());
    EXPECT_EQ(o.get_log_level(), 0);
    EXPECT_EQ(o.get_log_type(), 0);
    EXPECT_STREQ(o.get_log_file(), "");
}

// The defaults, as save writes them.
const std::string defaultFile = "Common.Directory.RootDirectory=\n"
                                "Common.LCD.AfterImage=true\n"
                                "Common.LCD.AfterImageTime=8\n"
                                "Common.LCD.Antialias=true\n"
                                "Common.LCD.Expansion=2\n"
                                "Common.Log.File=\n"
                                "Common.Log.Level=0\n"
                                "Common.Log.Type=0\n"
                                "Common.Lunet.useIso8859_1=false\n"
                                "Common.Misc.CpuTimer=false\n"
                                "Common.Misc.Sound=false\n"
                                "Common.Misc.WarnOddAccess=false\n"
                                "Common.Speed.CpuSpeed=100\n"
                                "Common.Speed.TimerSpeed=0\n";

TEST(OptionTest, EachStoreStartsWithTheDefaults) {
    Option first;
    expectDefaults(first);
    first.set_cpu_speed(200);
    Option second; // a second machine's store is not touched by the first's settings
    expectDefaults(second);
}

TEST(OptionTest, MissingFileKeepsDefaultsSilently) {
    TempDir dir;
    Option o;
    // Capture must begin before load, since text already written to the stream cannot be caught
    // later. An absent file counts as success here: load answers true and prints nothing.
    CaptureStderr();
    EXPECT_TRUE(o.load(dir.path("absent.cfg").c_str()));
    EXPECT_EQ(GetCapturedStderr(), "");
    expectDefaults(o);
    // The list now holds every setting.
    const std::string saved = dir.path("saved.cfg");
    EXPECT_TRUE(o.save(saved.c_str()));
    EXPECT_EQ(TempDir::read(saved), defaultFile);
}

// One file, then a check of the settings and of what reached standard error.
struct LoadCase {
    const char* name;
    std::string bytes;
    void (*check)(const Option&);
    std::string warnings;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LoadCase. Without it a failing case would be printed as raw object bytes.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(OptionLoad, SettingsAndWarnings) {
    const LoadCase& c = GetParam();
    TempDir dir;
    Option o;
    const std::string path = dir.write("option.cfg", c.bytes);
    CaptureStderr();
    EXPECT_TRUE(o.load(path.c_str()));
    // Reading the captured text also ends the capture. GoogleTest allows one stderr capture at a
    // time, so each CaptureStderr here needs its match before the next one starts.
    EXPECT_EQ(GetCapturedStderr(), c.warnings);
    c.check(o);
}

// The last argument turns each case name into a test name suffix. GoogleTest accepts letters,
// digits and underscores there and needs every suffix to be unique, so a new case must follow
// that.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionLoad,
    ::testing::Values(
        LoadCase{"BlanksTrimmed", "Common.Speed.CpuSpeed  =  50 \n",
                 [](const Option& o) { EXPECT_EQ(o.get_cpu_speed(), 50); }, ""},
        LoadCase{"HashAfterBlanksIsNoComment", "  #Common.Misc.Sound=true\n",
                 [](const Option& o) {
                     // A line is a comment when '#' is its first character. Here blanks come
                     // first, so the line is parsed, the blanks are trimmed and the '#' stays part
                     // of the key, which then matches no setting.
                     EXPECT_FALSE(o.get_enable_sound());
                     EXPECT_STREQ(o.getOptionList().getOptionValue("#Common.Misc.Sound"), "true");
                 },
                 ""},
        LoadCase{"CapitalTrue", "Common.Misc.Sound=True\n",
                 [](const Option& o) { EXPECT_FALSE(o.get_enable_sound()); },
                 "Warning, parse error option=Common.Misc.Sound, value=True\n"},
        LoadCase{"BadBoolKeepsTrueDefault", "Common.LCD.AfterImage=no\n",
                 [](const Option& o) { EXPECT_TRUE(o.get_after_image()); },
                 "Warning, parse error option=Common.LCD.AfterImage, value=no\n"},
        LoadCase{"NumberThenLetters", "Common.LCD.Expansion=3x\n",
                 [](const Option& o) { EXPECT_EQ(o.get_expansion(), 3); }, ""},
        LoadCase{"LettersOnly", "Common.LCD.Expansion=x\n",
                 [](const Option& o) { EXPECT_EQ(o.get_expansion(), 0); },
                 "Warning, parse error option=Common.LCD.Expansion, value=x\n"},
        LoadCase{"EmptyNumber", "Common.Log.Level=\n",
                 [](const Option& o) { EXPECT_EQ(o.get_log_level(), 0); },
                 "Warning, parse error option=Common.Log.Level, value=\n"},
        // Warnings come in registration order from the last setting back to the first.
        LoadCase{"WarningOrder", "Common.Misc.Sound=True\nCommon.LCD.Expansion=x\n",
                 [](const Option& o) { EXPECT_EQ(o.get_expansion(), 0); },
                 "Warning, parse error option=Common.LCD.Expansion, value=x\n"
                 "Warning, parse error option=Common.Misc.Sound, value=True\n"},
        LoadCase{"FirstOccurrenceWins", "Common.Speed.TimerSpeed=3\nCommon.Speed.TimerSpeed=9\n",
                 [](const Option& o) { EXPECT_EQ(o.get_timer_speed(), 3); }, ""},
        LoadCase{"EqualInsideValue", "Common.Directory.RootDirectory=/data/a=b\n",
                 [](const Option& o) { EXPECT_STREQ(o.get_root_directory(), "/data/a=b"); }, ""},
        LoadCase{"KeysAreCaseSensitive", "common.misc.sound=true\n",
                 [](const Option& o) { EXPECT_FALSE(o.get_enable_sound()); }, ""},
        LoadCase{"NoFinalLineEnd", "Common.Log.Type=1\nCommon.Log.File=/tmp/velmo.log",
                 [](const Option& o) {
                     EXPECT_EQ(o.get_log_type(), 1);
                     EXPECT_STREQ(o.get_log_file(), "/tmp/velmo.log");
                 },
                 ""},
        LoadCase{"LongLineInPieces",
                 "Common.Misc.CpuTimer=" + std::string(490, 'z') + "Common.Speed.CpuSpeed=77\n",
                 [](const Option& o) {
                     // The key and '=' take 21 characters, and 490 more fill a piece of 511. The
                     // rest of the line is then read as a line of its own, so CpuSpeed becomes 77,
                     // while the z's are no boolean and leave the timer at false.
                     EXPECT_FALSE(o.get_enable_cpu_timer());
                     EXPECT_EQ(o.get_cpu_speed(), 77);
                 },
                 "Warning, parse error option=Common.Misc.CpuTimer, value=" +
                     std::string(490, 'z') + "\n"},
        LoadCase{"NulBytes", "Common.Speed.CpuSpeed=4\0005\nCommon.LCD.Expansion\0=7\n\0\0\0\n"s,
                 [](const Option& o) {
                     // The escape \000 is followed by the digit 5, so the value text is 4, a NUL
                     // and 5, and it ends at the NUL. In the second line the NUL comes before '=',
                     // so no pair is found and the expansion keeps its default 2. The s suffix
                     // keeps the NULs inside the literal.
                     EXPECT_EQ(o.get_cpu_speed(), 4);
                     EXPECT_EQ(o.get_expansion(), 2);
                 },
                 ""},
        LoadCase{"ValueLongerThan256",
                 "Common.Directory.RootDirectory=/" + std::string(399, 'd') + "\n",
                 [](const Option& o) {
                     // The value is 400 characters long, more than a 256-byte buffer holds but
                     // short enough for its line to be read in one piece.
                     EXPECT_EQ(std::string(o.get_root_directory()), "/" + std::string(399, 'd'));
                 },
                 ""}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(OptionTest, BinaryGarbageGivesDefaults) {
    // The seed is fixed and std::mt19937 is fully specified by the standard, so each run reads the
    // same 65536 bytes. Random bytes are not expected to spell a known key, so the defaults must
    // survive.
    std::mt19937 random(20261215);
    std::string bytes(64 * 1024, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(random() & 0xFF);
    }
    TempDir dir;
    Option o;
    CaptureStderr();
    EXPECT_TRUE(o.load(dir.write("option.cfg", bytes).c_str()));
    GetCapturedStderr();
    expectDefaults(o);
}

TEST(OptionTest, DirectoryAsFileGivesDefaults) {
    TempDir dir;
    Option o;
    CaptureStderr();
    // A directory is handled like an absent file: true, no message and the defaults kept.
    EXPECT_TRUE(o.load(dir.path("").c_str()));
    EXPECT_EQ(GetCapturedStderr(), "");
    expectDefaults(o);
}

TEST(OptionTest, SaveWritesAllSettingsAndUnknownKeysSorted) {
    TempDir dir;
    Option o;
    const std::string in = dir.write("option.cfg", "zzz=last\n"
                                                   "Common.Speed.CpuSpeed = 50\n"
                                                   "AAA=first\n"
                                                   "Common.LCD.Expansion=3x\n"
                                                   "Common.Misc.Sound=True\n");
    CaptureStderr();
    // The lines cover unknown keys, blanks round '=', a number with a tail and a rejected boolean.
    // The parsed expansion is 3 and sound stays false, yet the list keeps 3x and True, and these
    // texts are what gets saved.
    o.load(in.c_str());
    GetCapturedStderr();
    const std::string out = dir.path("saved.cfg");
    EXPECT_TRUE(o.save(out.c_str()));
    // Values as read, not as parsed: save writes the list, which sync does not rewrite.
    EXPECT_EQ(TempDir::read(out), "AAA=first\n"
                                  "Common.Directory.RootDirectory=\n"
                                  "Common.LCD.AfterImage=true\n"
                                  "Common.LCD.AfterImageTime=8\n"
                                  "Common.LCD.Antialias=true\n"
                                  "Common.LCD.Expansion=3x\n"
                                  "Common.Log.File=\n"
                                  "Common.Log.Level=0\n"
                                  "Common.Log.Type=0\n"
                                  "Common.Lunet.useIso8859_1=false\n"
                                  "Common.Misc.CpuTimer=false\n"
                                  "Common.Misc.Sound=True\n"
                                  "Common.Misc.WarnOddAccess=false\n"
                                  "Common.Speed.CpuSpeed=50\n"
                                  "Common.Speed.TimerSpeed=0\n"
                                  "zzz=last\n");
}

TEST(OptionTest, SettersReachTheFileThroughSyncToOptionList) {
    TempDir dir;
    Option o;
    // Loading an absent file first puts every known key into the list with its default text, which
    // the sync below then replaces.
    o.load(dir.path("absent.cfg").c_str());
    o.set_warn_odd_access(true);
    o.set_enable_sound(true);
    o.set_enable_cpu_timer(true);
    o.set_cpu_speed(250);
    o.set_timer_speed(-3);
    o.set_root_directory("/srv/taviko");
    o.set_after_image(false);
    o.set_anti_alias(false);
    o.set_expansion(4);
    o.set_ai_value(1);
    o.set_useIso8859_1(true);
    o.set_log_level(-1);
    o.set_log_type(2);
    o.set_log_file(nullptr); // a null text is written as empty
    o.getOptionList().addOption("Other.Key", "kept");
    // Has to come after the last setter and before save. Without it the file would hold the
    // default texts that load put into the list. A key that is no setting, such as Other.Key, is
    // left alone.
    o.syncToOptionList();

    const std::string out = dir.path("saved.cfg");
    o.save(out.c_str());
    const std::string expected = "Common.Directory.RootDirectory=/srv/taviko\n"
                                 "Common.LCD.AfterImage=false\n"
                                 "Common.LCD.AfterImageTime=1\n"
                                 "Common.LCD.Antialias=false\n"
                                 "Common.LCD.Expansion=4\n"
                                 "Common.Log.File=\n"
                                 "Common.Log.Level=-1\n"
                                 "Common.Log.Type=2\n"
                                 "Common.Lunet.useIso8859_1=true\n"
                                 "Common.Misc.CpuTimer=true\n"
                                 "Common.Misc.Sound=true\n"
                                 "Common.Misc.WarnOddAccess=true\n"
                                 "Common.Speed.CpuSpeed=250\n"
                                 "Common.Speed.TimerSpeed=-3\n"
                                 "Other.Key=kept\n";
    EXPECT_EQ(TempDir::read(out), expected);
    // Sync writes an empty text to the list but leaves the setting itself null, so null and empty
    // differ in memory and look the same in the file.
    EXPECT_EQ(o.get_log_file(), nullptr);

    // The written file reads back into the same settings.
    Option back;
    CaptureStderr();
    back.load(out.c_str());
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_TRUE(back.get_warn_odd_access());
    EXPECT_EQ(back.get_timer_speed(), -3);
    EXPECT_STREQ(back.get_root_directory(), "/srv/taviko");
    EXPECT_EQ(back.get_log_level(), -1);
    EXPECT_EQ(back.get_ai_value(), 1);
}

// Values longer than a 256-byte buffer travel whole between the settings and the list.
TEST(OptionTest, LongValuesAreNotCutBySync) {
    TempDir dir;
    const std::string root = "/" + std::string(600, 'r');
    const std::string log = "/" + std::string(300, 'l');
    Option o;
    // Set before load, so a file could still replace it; with no file the 601 characters go from
    // the setting into the list.
    o.set_root_directory(root.c_str());
    o.load(dir.path("absent.cfg").c_str()); // absent: sync adds the current value
    EXPECT_EQ(std::string(o.getOptionList().getOptionValue("Common.Directory.RootDirectory")),
              root);

    o.set_log_file(log.c_str());
    o.syncToOptionList();
    EXPECT_EQ(std::string(o.getOptionList().getOptionValue("Common.Log.File")), log);

    const std::string out = dir.path("saved.cfg");
    o.save(out.c_str());
    EXPECT_NE(TempDir::read(out).find("Common.Log.File=" + log + "\n"), std::string::npos);
}

TEST(OptionTest, SaveToAnUncreatableFileStillAnswersTrue) {
    TempDir dir;
    Option o;
    // A true result therefore does not prove that a file was written. OptionList::save answers
    // false for the same kind of path.
    EXPECT_TRUE(o.save(dir.path("no/such/dir.cfg").c_str()));
}

} // namespace

TEST(OptionTest, OverridesParseAsTheFileDoesAndRefuseWhatTheyCannotSet) {
    struct Case {
        const char* key;
        const char* value;
        Option::OverrideResult result;
        std::function<bool(const Option&)> holds;
    } cases[] = {
        {"Common.Speed.CpuSpeed", "200", Option::OverrideResult::Set,
         [](const Option& o) { return o.get_cpu_speed() == 200; }},
        {"Common.LCD.Expansion", "3x", Option::OverrideResult::Set, // as in option.cfg
         [](const Option& o) { return o.get_expansion() == 3; }},
        {"Common.Misc.Sound", "true", Option::OverrideResult::Set,
         [](const Option& o) { return o.get_enable_sound(); }},
        {"Common.Misc.Sound", "True", Option::OverrideResult::BadValue,
         [](const Option& o) { return !o.get_enable_sound(); }},
        {"Common.LCD.Expansion", "x", Option::OverrideResult::BadValue,
         [](const Option&) { return true; }},
        {"Common.Directory.RootDirectory", "/a=b", Option::OverrideResult::Set,
         [](const Option& o) { return std::string(o.get_root_directory()) == "/a=b"; }},
        {"Common.Speed.cpuspeed", "50", Option::OverrideResult::UnknownKey,
         [](const Option& o) { return o.get_cpu_speed() == 100; }},
        {"", "1", Option::OverrideResult::UnknownKey, [](const Option&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        Option o; // never loaded: the list has not been synced
        EXPECT_EQ(o.overrideValue(c.key, c.value), c.result);
        EXPECT_TRUE(c.holds(o));
        // A refused value still goes into the list as its raw text, so True is listed while sound
        // stays off. An unknown key is not added, whereas load keeps unknown keys from a file.
        if (c.result != Option::OverrideResult::UnknownKey) {
            ASSERT_NE(o.getOptionList().getOptionValue(c.key), nullptr); // a save keeps it
            EXPECT_STREQ(o.getOptionList().getOptionValue(c.key), c.value);
        } else {
            EXPECT_EQ(o.getOptionList().getOptionValue(c.key), nullptr);
        }
    }
}

TEST(OptionTest, AnOverrideWinsOverTheFile) {
    TempDir dir;
    Option o;
    o.load(dir.write("option.cfg", "Common.Speed.CpuSpeed=50\n").c_str());
    // The list already holds 50 for this key, and addOption would keep it, because the first
    // addition wins. The override has to replace the text as well as the parsed value, or a later
    // save would write 50.
    EXPECT_EQ(o.overrideValue("Common.Speed.CpuSpeed", "400"), Option::OverrideResult::Set);
    EXPECT_EQ(o.get_cpu_speed(), 400);
    EXPECT_STREQ(o.getOptionList().getOptionValue("Common.Speed.CpuSpeed"), "400");
}

TEST(OptionTest, ACopyTakesEveryValueAndTheListAndThenGoesItsOwnWay) {
    TempDir dir;
    Option loaded;
    loaded.load(dir.write("option.cfg", "Common.Speed.CpuSpeed=50\nExtra.Key=1\n").c_str());
    // No sync follows, so /r is in the setting alone. A copy that took just the list would miss
    // it.
    loaded.set_root_directory("/r");
    Option copy(loaded);
    EXPECT_EQ(copy.get_cpu_speed(), 50);
    EXPECT_STREQ(copy.get_root_directory(), "/r");
    EXPECT_STREQ(copy.getOptionList().getOptionValue("Extra.Key"), "1");
    copy.set_cpu_speed(200);
    // The change to the copy must not show here: the two stores share no setting.
    EXPECT_EQ(loaded.get_cpu_speed(), 50);
    Option assigned;
    assigned = copy;
    EXPECT_EQ(assigned.get_cpu_speed(), 200);
}
