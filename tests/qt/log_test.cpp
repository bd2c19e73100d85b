/*
 * Follows messages from the log to the log window, and checks what is reported about a
 * configuration. The window takes lines while the GUI's events are served, not at the moment of
 * output, so the tests call settle between logging and reading the text. The ConfigProblems test
 * needs no window: it compares whole lists, so the order of the messages counts too.
 */
#include "desktopfixture.h"

#include "host/qt/configproblems.h"
#include "host/qt/logwindow.h"

#include <QLabel>

#include <fstream>

namespace {

class LogView : public DesktopFixture {
public:
    void SetUp() override { make(); }
    LogWindow& log() { return *window->getLogWindow(); }
    // Serves the GUI until the log window has taken what was logged.
    void settle() {
        // The condition is never true, so events are served for the full limit of 50; the failed
        // wait is expected and its result ignored.
        waitUntil([] { return false; }, 50);
    }
};

// Lines come from any thread with their levels, whatever option.cfg routes elsewhere (here:
// nowhere); the level chosen filters what is shown and saved.
TEST_F(LogView, LinesComeWithTheirLevelsAndTheChosenOnesAreShownAndSaved) {
    // The thread is joined before anything else is logged, which fixes the order of the lines: its
    // warning comes first.
    std::thread other([] {
        // The blank line at the front must vanish and the level is put before the text as it
        // stands, which gives "Warning: Warning. from elsewhere".
        Log::getInstance()->output(Log::LogLevel::Warning, "\nWarning. from %s\n", "elsewhere");
    });
    other.join();
    Log::getInstance()->output(Log::LogLevel::Info, "Load file (x.exf)\n");
    // One call with two lines has to become two entries, each with the level in front.
    Log::getInstance()->output(Log::LogLevel::Error, "fault one\nfault two\n");
    Log::getInstance()->output(Log::LogLevel::Trace, "not asked for\n");
    settle();
    const struct {
        Log::LogLevel from;
        const char* text;
    } cases[] = {
        {Log::LogLevel::Info,
         "Warning: Warning. from elsewhere\nInfo: Load file (x.exf)\nError: fault one\n"
         "Error: fault two\n"},
        {Log::LogLevel::Warning,
         "Warning: Warning. from elsewhere\nError: fault one\nError: fault two\n"},
        {Log::LogLevel::Error, "Error: fault one\nError: fault two\n"},
    };
    // The shown level rises from case to case, so each text is shorter than the last. The same
    // file is saved over each time and must hold nothing of the longer text before it.
    for (const auto& c : cases) {
        log().setShownLevel(c.from);
        EXPECT_EQ(log().text().toStdString(), c.text);
        const std::string path = root.path("saved.log");
        ASSERT_TRUE(log().save(QString::fromStdString(path)));
        EXPECT_EQ(TempDir::read(path), c.text);
    }
    EXPECT_FALSE(log().save(QStringLiteral("/nonexistent/dir/saved.log")));

    // Trace lines are taken once they are asked for.
    log().setShownLevel(Log::LogLevel::Trace);
    Log::getInstance()->output(Log::LogLevel::Trace, "a system call\n");
    settle();
    EXPECT_TRUE(log().text().endsWith(QStringLiteral("Trace: a system call\n")));
    log().clear();
    EXPECT_TRUE(log().text().isEmpty());
}

TEST_F(LogView, ProblemsOfTheConfigurationAreLoggedAndShownOnceAsALink) {
    // The label quotes the first problem and counts the others, here "and 1 more", while the log
    // gets each as a warning closed with a full stop.
    window->reportProblems({"option.cfg: unknown setting 'Common.Foo'", "second"});
    settle();
    EXPECT_TRUE(log().text().contains(
        QStringLiteral("Warning: Warning. option.cfg: unknown setting 'Common.Foo'.")));
    auto* label = window->findChild<QLabel*>(QStringLiteral("problem"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(label->text().contains(QStringLiteral("unknown setting")));
    EXPECT_TRUE(label->text().contains(QStringLiteral("and 1 more")));
    // Emitting the signal stands in for a click on the link whose target is "log".
    Q_EMIT label->linkActivated(QStringLiteral("log"));
    EXPECT_TRUE(log().isVisible());
    EXPECT_FALSE(label->isVisible()); // seen: not shown again
}

TEST(ConfigProblems, UnknownKeysBadValuesClampsAndTheRoot) {
    TempDir dir;
    // Two of these lines must give a message: the unknown key and the value True. The comment is
    // passed over although it holds an equals sign, and the line without one is passed over too.
    const std::string cfg = dir.write("option.cfg", "# comment=1\n"
                                                    "Common.LCD.Expansion = 12\n"
                                                    "Common.Foo.Bar=1\n"
                                                    "Common.Misc.Sound=True\n"
                                                    "no equals sign\n"
                                                    "Common.Speed.CpuSpeed=100\n");
    // The settings in force are handed over apart from the file: range and root are judged from
    // them, unknown keys and bad values from the file's text.
    Option effective;
    effective.set_expansion(12);
    effective.set_root_directory(dir.path("missing").c_str());
    // The file's problems come first, in the order of its lines, then the clamped value and last
    // the missing root.
    const std::vector<std::string> expected = {
        "option.cfg: unknown setting 'Common.Foo.Bar'",
        "option.cfg: 'True' is not a valid value for Common.Misc.Sound",
        "Common.LCD.Expansion = 12 is out of 1..8; using 8",
        "the virtual root " + dir.path("missing") +
            " does not exist: the program runs without drive b:",
    };
    EXPECT_EQ(ConfigProblems::find(cfg, effective), expected);
    // A missing option.cfg and the defaults: nothing to say.
    EXPECT_TRUE(ConfigProblems::find(dir.path("none.cfg"), Option()).empty());
    // With no file to read, these messages can come only from the settings. The replacement need
    // not be the nearest bound: expansion 0 becomes 1, but an after-image time of 0 becomes 8.
    Option low;
    low.set_expansion(0);
    low.set_ai_value(0);
    const std::vector<std::string> clamps = {"Common.LCD.Expansion = 0 is out of 1..8; using 1",
                                             "Common.LCD.AfterImageTime = 0 is below 1; using 8"};
    EXPECT_EQ(ConfigProblems::find(dir.path("none.cfg"), low), clamps);
}

} // namespace
