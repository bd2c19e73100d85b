// A replay recorded on the desktop and played by velmo-headless gives the screens the desktop
// showed, at the same slices.
#include "desktopfixture.h"
#include "e2e/headless.h"
#include "input/keybuffer.h"
#include "lcd/cmlcd.h"
#include "lcd/cmlcdfunc.h"

#include <QKeyEvent>

#include <filesystem>

namespace {

class Replays : public DesktopFixture {
public:
    void SetUp() override { make(); }

    // The slice count and the window as --dump-screen prints it, read at one moment.
    std::pair<uint64_t, std::string> capture() {
        return held([&] {
            Taviko& m = window->getMachine();
            const CMLcd& lcd = *m.getCMLcd();
            std::string text;
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 102; ++x) {
                    text += lcd.getCMLcdFunc()->getPoint(lcd.getWindowX() + x, lcd.getWindowY() + y)
                                ? '#'
                                : '.';
                }
                text += '\n';
            }
            return std::pair{m.getSliceCount(), text};
        });
    }

    // Lets the emulation run n more slices.
    void runFor(uint64_t n) {
        const uint64_t until = slices() + n;
        ASSERT_TRUE(waitUntil([&] { return slices() >= until; }));
    }
};

TEST_F(Replays, ADesktopRecordingPlayedHeadlessShowsTheSameScreens) {
    const std::string demo = root.path("demo.exf");
    std::filesystem::copy_file(example("demo"), demo);
    const std::string replay = root.path("demo.replay");
    start();
    EXPECT_EQ(window->startRecording(QString::fromStdString(replay)).toStdString(),
              "Open a program first: a recording starts with it.");
    window->openPath(QString::fromStdString(demo));
    ASSERT_TRUE(waitUntil([&] { return window->statusText().contains("demo.exf"); }));

    ASSERT_EQ(window->startRecording(QString::fromStdString(replay)).toStdString(), "");
    ASSERT_TRUE(waitUntil([&] { return window->isRecording(); }));
    EXPECT_TRUE(window->statusText().contains("recording input"))
        << window->statusText().toStdString();
    std::vector<std::pair<uint64_t, std::string>> seen;
    runFor(10);
    window->pushPaletteUp();
    runFor(20);
    seen.push_back(capture());
    window->pushPaletteRight();
    runFor(70); // the clock ticks over a second
    seen.push_back(capture());
    // A host key as well: X is Menu, which opens the demo's second screen.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &press);
    runFor(3);
    QApplication::sendEvent(window.get(), &release);
    runFor(30);
    seen.push_back(capture());
    ASSERT_EQ(window->stopRecording().toStdString(), "");
    EXPECT_FALSE(window->isRecording());

    const std::string text = TempDir::read(replay);
    EXPECT_NE(text.find(" press up\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" release menu\n"), std::string::npos) << text;
    EXPECT_NE(seen[0].second, seen[2].second) << "the screens should differ";
    for (const auto& [slice, screen] : seen) {
        const HeadlessRun run = runHeadless({"--root", root.root(), "--replay", replay, "--slices",
                                             std::to_string(slice), "--dump-screen", demo});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, screen) << "slice " << slice;
    }
    // Played twice, the same bytes.
    const std::vector<std::string> args{"--root",        root.root(),  "--replay",  replay,
                                        "--dump-screen", "--dump-mem", "0x9000:64", demo};
    EXPECT_EQ(runHeadless(args).out, runHeadless(args).out);

    // Played on the desktop, the keyboard is ignored and the status bar says so.
    ASSERT_EQ(window->playReplay(QString::fromStdString(replay)).toStdString(), "");
    ASSERT_TRUE(waitUntil([&] { return window->isPlayingReplay(); }));
    EXPECT_TRUE(window->statusText().contains("the keyboard is ignored"))
        << window->statusText().toStdString();
    // Paused, so that neither the program nor the replay touches the key buffer meanwhile.
    window->setPaused(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int before = held([&] { return window->getMachine().getKeyBuffer()->count(); });
    window->pushPaletteEnter();
    EXPECT_EQ(held([&] { return window->getMachine().getKeyBuffer()->count(); }), before);
    window->setPaused(false);
    ASSERT_TRUE(waitUntil([&] { return !window->isPlayingReplay(); }));

    // Another program under the replay's name is refused.
    std::filesystem::remove(demo);
    std::filesystem::copy_file(example("keys"), demo);
    EXPECT_TRUE(window->playReplay(QString::fromStdString(replay)).contains("is not the one"));
}

} // namespace
