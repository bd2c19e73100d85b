/*
 * Checks that loading the user's settings reads option.cfg and velmo.ini from .velmo below a home
 * directory. The home comes from the HOME variable unless load is given one, so each test sets or
 * unsets HOME for its own duration and puts it back afterwards. Missing files leave the defaults
 * in place; only a missing home makes load fail.
 */
#include "host/common/unixuserfile.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old value is copied into a string because setenv may invalidate the pointer that getenv
    // returned. A null value unsets the variable.
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) {
            saved = old;
            had = true;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had) {
            ::setenv(name, saved.c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name;
    std::string saved;
    bool had = false;
};

TEST(UnixUserFile, ReadsBothFilesUnderHome) {
    TempDir home;
    home.mkdir(".velmo");
    home.write(".velmo/option.cfg", "Common.Speed.CpuSpeed=50\nCommon.LCD.Expansion=3\n");
    home.write(".velmo/velmo.ini", "*.txt b:\\viewer.exf\n");
    // Declared after the directory, so HOME is restored before the directory object goes.
    ScopedEnv env("HOME", home.root().c_str());
    UnixUserFile user;
    ASSERT_TRUE(user.load());
    EXPECT_EQ(user.getHome(), home.root());
    EXPECT_EQ(user.getOption().get_cpu_speed(), 50);
    EXPECT_EQ(user.getOption().get_expansion(), 3);
    const char* exe = user.getMarloIni().getExecutableFileNameByExt("txt");
    ASSERT_NE(exe, nullptr);
    EXPECT_STREQ(exe, "b:\\viewer.exf");
}

TEST(UnixUserFile, AnEmptyHomeGivesTheDefaultsAndAGivenHomeWinsOverTheEnvironment) {
    TempDir empty;
    TempDir other;
    other.mkdir(".velmo");
    other.write(".velmo/option.cfg", "Common.Speed.CpuSpeed=200\n");
    ScopedEnv env("HOME", empty.root().c_str());
    UnixUserFile fromEnvironment;
    ASSERT_TRUE(fromEnvironment.load());
    EXPECT_EQ(fromEnvironment.getOption().get_cpu_speed(), 100);
    EXPECT_EQ(fromEnvironment.getOption().get_expansion(), 2);
    EXPECT_STREQ(fromEnvironment.getOption().get_root_directory(), "");
    UnixUserFile given;
    ASSERT_TRUE(given.load(other.root().c_str()));
    EXPECT_EQ(given.getOption().get_cpu_speed(), 200);
}

TEST(UnixUserFile, WithoutHomeItSaysSoAndFails) {
    ScopedEnv env("HOME", nullptr);
    UnixUserFile user;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(user.load());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error!! environment value HOME is not defined.\n");
    // A very long HOME is only a path that does not exist: defaults, no overrun.
    const std::string longHome = "/" + std::string(5000, 'h');
    // HOME is still unset here, so success shows that a given path makes the variable unnecessary.
    EXPECT_TRUE(user.load(longHome.c_str()));
    EXPECT_EQ(user.getOption().get_cpu_speed(), 100);
}

} // namespace
