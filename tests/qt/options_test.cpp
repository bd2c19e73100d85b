/*
 * Checks how the desktop reads its command line and how its list of recent files behaves. The
 * parse helper hands arguments to DesktopOptions::parse, which yields no value when the program
 * should stop and throws UsageError on malformed input. Pairs given with --set are kept as text,
 * and applySettings later puts them into an Option. The last test writes the list through one
 * QSettings object and reads it back through another on the same file.
 */
#include "host/qt/desktopoptions.h"
#include "host/qt/recentfiles.h"
#include "option/option.h"
#include "support/tempdir.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<DesktopOptions> parse(std::vector<const char*> args) {
    // The program name takes the place of argv[0], so {"--help"} is parsed as "velmo --help" with
    // argc 2.
    args.insert(args.begin(), "velmo");
    return DesktopOptions::parse(static_cast<int>(args.size()), args.data());
}

TEST(DesktopOptions, TheSharedOptionsAndTheFirstFile) {
    const auto o = parse({"--home", "/h", "--root", "/r", "--set", "Common.LCD.Expansion=3",
                          "--set", "Common.Misc.Sound=true", "first.exf", "second.exf"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->home, "/h");
    EXPECT_EQ(o->root, "/r");
    EXPECT_EQ(o->file, "first.exf"); // only the first counts
    const std::vector<std::pair<std::string, std::string>> set = {{"Common.LCD.Expansion", "3"},
                                                                  {"Common.Misc.Sound", "true"}};
    EXPECT_EQ(o->settings, set);

    // No arguments at all is valid: there is a result, just without file or settings.
    const auto none = parse({});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->file.empty());
    EXPECT_TRUE(none->settings.empty());
}

TEST(DesktopOptions, HelpAndVersionPrintAndStop) {
    // Googletest allows one capture of stdout at a time, so each must be fetched before the next
    // begins.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(parse({"--help"}));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Usage: velmo"), std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(parse({"--version", "x.exf"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "velmo " VELMO_VERSION "\n");
}

TEST(DesktopOptions, UsageErrors) {
    // In turn: no equals sign, an empty name, an unknown option, a missing value.
    const std::vector<std::vector<const char*>> bad = {
        {"--set", "NoEquals"}, {"--set", "=1"}, {"--fast"}, {"--home"}};
    for (const auto& args : bad) {
        EXPECT_THROW(parse(args), UsageError) << args[0];
    }
    Option options;
    // These two have the form name=value; here the name or the value itself is wrong.
    EXPECT_THROW(parse({"--set", "Common.Speed.Warp=9"})->applySettings(options), UsageError);
    EXPECT_THROW(parse({"--set", "Common.Misc.Sound=yes"})->applySettings(options), UsageError);
}

TEST(RecentFiles, NewestFirstEachOnceAtMostEightAndKept) {
    TempDir dir;
    const QString file = QString::fromStdString(dir.path("recent.conf"));
    {
        // Leaving this block destroys the QSettings, which writes pending changes to the file
        // before it is opened again.
        QSettings settings(file, QSettings::IniFormat);
        RecentFiles recent(settings);
        EXPECT_TRUE(recent.list().isEmpty());
        // Ten files go in and eight stay: 9 down to 2, with 0 and 1 pushed out.
        for (int i = 0; i < 10; ++i) {
            recent.add(QStringLiteral("/p/%1.exf").arg(i));
        }
        recent.add(QStringLiteral("/p/5.exf")); // again: to the front, not twice
        const QStringList expected = {"/p/5.exf", "/p/9.exf", "/p/8.exf", "/p/7.exf",
                                      "/p/6.exf", "/p/4.exf", "/p/3.exf", "/p/2.exf"};
        EXPECT_EQ(recent.list(), expected);
    }
    QSettings again(file, QSettings::IniFormat);
    RecentFiles recent(again);
    EXPECT_EQ(recent.list().size(), RecentFiles::maxFiles);
    EXPECT_EQ(recent.list().first(), QStringLiteral("/p/5.exf"));
    recent.remove(QStringLiteral("/p/5.exf"));
    EXPECT_EQ(recent.list().first(), QStringLiteral("/p/9.exf"));
    recent.clear();
    EXPECT_TRUE(recent.list().isEmpty());
}

} // namespace
