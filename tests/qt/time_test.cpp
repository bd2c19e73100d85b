#include "desktopfixture.h"

#include "base/tavikostate.h"
#include "host/common/sdlsound.h"

#include <QAction>
#include <QKeyEvent>

namespace {

class Time : public DesktopFixture {
public:
    QAction* shortcut(const QKeySequence& keys) {
        for (QAction* a : window->findChildren<QAction*>()) {
            if (a->shortcut() == keys) {
                return a;
            }
        }
        return nullptr;
    }
    void key(QEvent::Type type, int k, bool autoRepeat = false) {
        QKeyEvent e(type, k, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(window.get(), &e);
        EXPECT_TRUE(e.isAccepted());
    }
    void runProgram(const std::string& path) {
        window->openPath(QString::fromStdString(path));
        ASSERT_TRUE(waitUntil([&] { return state() == tavikostate::running; }));
    }
};

// Holding Tab runs as fast as possible, with the sound muted; letting go restores the speed
// chosen. Auto-repeated presses change nothing.
TEST_F(Time, HoldingTabFastForwards) {
    make({{"Common.Misc.Sound", "true"}});
    window->setSpeed(50);
    start();
    runProgram(program("spin.exf", spinner));
    key(QEvent::KeyPress, Qt::Key_Tab);
    EXPECT_TRUE(window->isFastForward());
    EXPECT_EQ(frame->getSpeed(), UnixFrame::asFastAsPossible);
    auto* sound = dynamic_cast<SDLSound*>(window->getMachine().getSDSound());
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->isMuted());
    key(QEvent::KeyPress, Qt::Key_Tab, true);
    key(QEvent::KeyRelease, Qt::Key_Tab, true);
    EXPECT_TRUE(window->isFastForward());
    const uint64_t from = slices();
    EXPECT_TRUE(waitUntil([&] { return slices() > from + 64 * 20; })); // 20 s in a moment
    EXPECT_EQ(window->speedText(), QStringLiteral("Fast forward"));
    key(QEvent::KeyRelease, Qt::Key_Tab);
    EXPECT_FALSE(window->isFastForward());
    EXPECT_EQ(frame->getSpeed(), 50);
    EXPECT_FALSE(sound->isMuted());
    // The fast-forward is not remembered as the speed.
    EXPECT_EQ(settings->value(QStringLiteral("emulation/speed")).toInt(), 50);
}

// While paused, each frame advance runs exactly one slice.
TEST_F(Time, FrameAdvanceRunsOneSliceWhilePaused) {
    make();
    start();
    runProgram(program("count.exf", counter));
    window->setPaused(true);
    const uint64_t at = slices();
    QAction* advance = shortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    ASSERT_NE(advance, nullptr);
    for (uint64_t n = 1; n <= 3; ++n) {
        advance->trigger();
        EXPECT_TRUE(waitUntil([&] { return slices() == at + n; })) << n;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(slices(), at + n);
    }
    EXPECT_TRUE(window->isPaused());
    // Not paused: nothing to advance.
    window->setPaused(false);
    window->setPaused(true);
    const uint64_t still = slices();
    window->setSpeed(100);
    EXPECT_EQ(slices(), still);
}

TEST_F(Time, TheSpeedIsRememberedForTheNextRun) {
    make();
    window->setSpeed(200);
    stop();
    window.reset();
    make();
    EXPECT_EQ(window->getSpeed(), 200);
    EXPECT_TRUE(shortcut(QKeySequence(Qt::ALT | Qt::Key_3))->isChecked());
}

// The speed shown starts again whenever the pace changes, so the catch-up after the File
// menu is never shown; the measuring itself is tested on SpeedMeter with a clock of its own.
TEST_F(Time, TheSpeedShownStartsAgainWhenTheMenuCloses) {
    make();
    start();
    runProgram(program("spin.exf", spinner));
    ASSERT_TRUE(waitUntil([&] { return window->speedText().contains(QStringLiteral(" of ")); }));
    window->pauseEmulate(); // as the File menu does
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    window->resumeEmulate();
    EXPECT_EQ(window->speedText(), QStringLiteral("100 %")); // nothing measured since
    EXPECT_TRUE(
        waitUntil([&] { return window->speedText().contains(QStringLiteral(" of 100 %")); }));
}

} // namespace
