#include "desktopfixture.h"

#include "base/tavikostate.h"
#include "host/qt/elidedlabel.h"
#include "host/qt/logwindow.h"
#include "host/qt/qtefiledialog.h"
#include "host/qt/qtelcd.h"
#include "host/qt/recentfiles.h"
#include "lcd/cmlcd.h"
#include "lcd/cmlcdpix.h"
#include "log/log.h"
#include "log/logoutput.h"

#include <QAction>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include <filesystem>

namespace {

// What the log says, kept for a test.
class CapturedLog : public LogOutput {
public:
    explicit CapturedLog(std::string& text) : text(text) {}
    void output(const char* line) override { text += line; }

private:
    std::string& text;
};

class Emulation : public DesktopFixture {
public:
    // A program that stores value at 0x9000 and spins.
    static std::string stores(int value) {
        return ".org 0x8000\nstart: mov " + std::to_string(value) +
               ",d0\n       mov d0,(0x9000)\nspin:  bra spin\n";
    }
    // The menu-bar action whose menu has the title (without '&').
    QMenu* menu(const QString& title) {
        for (QAction* a : window->menuBar()->actions()) {
            if (a->menu() != nullptr && a->text().remove('&') == title) {
                return a->menu();
            }
        }
        return nullptr;
    }
    // The action with the shortcut, anywhere in the window.
    QAction* shortcut(const QKeySequence& keys) {
        for (QAction* a : window->findChildren<QAction*>()) {
            if (a->shortcut() == keys) {
                return a;
            }
        }
        return nullptr;
    }
    // Runs path, started from the GUI as a drop or File > Open would, until it runs.
    void runProgram(const std::string& path) {
        window->openPath(QString::fromStdString(path));
        ASSERT_TRUE(waitUntil([&] { return state() == tavikostate::running; }));
    }
};

TEST_F(Emulation, ClosingWithNoProgramEndsTheLoopAtOnce) {
    make();
    start();
    ASSERT_TRUE(waitUntil([&] { return state() == tavikostate::idle; }));
    window->close();
    emulation.join();
    EXPECT_EQ(state(), tavikostate::destroyRequested);
    EXPECT_EQ(slices(), 0u); // no slice ran
}

// A program that never ends gets the grace period of 192 ticks, then the loop ends anyway.
// The virtual clock makes the three emulated seconds pass at once.
TEST_F(Emulation, ClosingWithARunningProgramWaitsOutTheGracePeriod) {
    make();
    start();
    window->setSpeed(0);
    runProgram(program("spin.exf", spinner));
    // With the emulation held, the count and the request are one step.
    window->pauseEmulate();
    const uint64_t before = window->getMachine().getSliceCount();
    window->close();
    window->resumeEmulate();
    emulation.join();
    const uint64_t ran = slices() - before;
    EXPECT_GE(ran, static_cast<uint64_t>(Taviko::requestGraceTicks));
    EXPECT_LE(ran, static_cast<uint64_t>(Taviko::requestGraceTicks) + 1);
}

TEST_F(Emulation, TheFileMenuHoldsTheEmulationStillAndItCatchesUpAfterwards) {
    make();
    start();
    runProgram(program("spin.exf", spinner));
    QMenu* file = menu(QStringLiteral("File"));
    ASSERT_NE(file, nullptr);
    const auto opened = std::chrono::steady_clock::now();
    Q_EMIT file->aboutToShow();                                   // as the menu opens
    const uint64_t frozen = window->getMachine().getSliceCount(); // the GUI holds the machine now
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(window->getMachine().getSliceCount(), frozen);
    // Reading under the GUI's own hold does not lock it twice.
    window->pushPaletteEnter();
    Q_EMIT file->aboutToHide();
    // The clock was not re-synchronised: the slices of the paused time are made up for.
    const uint64_t missed =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - opened)
                                  .count()) *
        64 / 1000;
    EXPECT_TRUE(waitUntil([&] { return slices() >= frozen + missed; }));
}

TEST_F(Emulation, PauseStopsTheSlicesAndResumeGoesOnWithoutCatchingUp) {
    make();
    start();
    runProgram(program("spin.exf", spinner));
    QAction* pause = shortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    ASSERT_NE(pause, nullptr);
    pause->trigger();
    EXPECT_TRUE(window->isPaused());
    EXPECT_TRUE(window->statusText().startsWith(QStringLiteral("Paused")));
    // The pause was set between two slices: the emulation starts none after it.
    const uint64_t seen = slices();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(slices(), seen);
    pause->trigger();
    EXPECT_FALSE(window->isPaused());
    EXPECT_TRUE(waitUntil([&] { return slices() > seen + 8; }));
}

TEST_F(Emulation, OpenLoadsTheFileChosenInTheDialog) {
    make();
    start();
    const std::string path = program("chosen.exf", counter);
    QAction* open = shortcut(QKeySequence::Open);
    ASSERT_NE(open, nullptr);
    bool served = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QTEFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The emulation waits while the dialog is open (once it wakes from its sleep).
        for (int i = 0; i < 2000 && mutex.waiting() == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(mutex.waiting(), 1);
        dialog->selectFile(QString::fromStdString(path));
        dialog->accept();
        served = true;
    });
    std::string logged;
    Log::getInstance()->setLogOutput(std::make_unique<CapturedLog>(logged));
    Log::getInstance()->setLogLevel(Log::LogLevel::Info);
    open->trigger();
    Log::getInstance()->setLogOutput(nullptr);
    EXPECT_TRUE(served);
    EXPECT_NE(logged.find("Load file (" + path + ")\n"), std::string::npos) << logged;
    EXPECT_TRUE(waitUntil([&] { return byteAt(0x9000) == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !window->getRecentFiles().list().isEmpty(); }));
    EXPECT_EQ(window->getRecentFiles().list().first(), QString::fromStdString(path));
}

TEST_F(Emulation, ADialogClosedWithoutAFileRequestsNothing) {
    make();
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QTEFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    window->openFile();
    EXPECT_EQ(state(), tavikostate::idle);
}

TEST_F(Emulation, RestartStartsTheProgramAgainOverItsMemory) {
    make();
    start();
    runProgram(program("count.exf", counter));
    ASSERT_TRUE(waitUntil([&] { return byteAt(0x9000) == 1; }));
    window->setSpeed(0); // the running program's grace period passes at once
    QAction* restart = shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    ASSERT_NE(restart, nullptr);
    restart->trigger();
    EXPECT_TRUE(waitUntil([&] { return byteAt(0x9000) == 2; }));
    EXPECT_EQ(state(), tavikostate::running);
}

// Reload reads the file again: a program assembled anew runs in its new form.
TEST_F(Emulation, ReloadReadsTheFileAgain) {
    make({{"Common.LCD.AfterImage", "false"}});
    start();
    const std::string path = program("version.exf", stores(0x11));
    runProgram(path);
    // The window learns the program's file with its next events.
    ASSERT_TRUE(
        waitUntil([&] { return byteAt(0x9000) == 0x11 && !window->getProgramPath().isEmpty(); }));
    window->setReloadOnChange(false); // the menu entry alone
    program("version.exf", stores(0x22));
    window->setSpeed(0);
    QAction* reload = shortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    ASSERT_NE(reload, nullptr);
    reload->trigger();
    EXPECT_TRUE(waitUntil([&] { return byteAt(0x9000) == 0x22; }));
    EXPECT_EQ(window->getProgramPath(), QString::fromStdString(path));
}

// With "Reload when the file changes" (on by default) a rewritten program is reloaded; with it
// off, nothing happens; the choice is kept.
TEST_F(Emulation, ARewrittenProgramIsReloadedWhenTheSettingIsOn) {
    make();
    EXPECT_TRUE(window->isReloadOnChange());
    start();
    window->setSpeed(0);
    const std::string path = program("watched.exf", stores(0x11));
    runProgram(path);
    ASSERT_TRUE(
        waitUntil([&] { return byteAt(0x9000) == 0x11 && !window->getProgramPath().isEmpty(); }));
    program("watched.exf", stores(0x22));
    EXPECT_TRUE(waitUntil([&] { return byteAt(0x9000) == 0x22; }));
    // Written again by renaming a new file over it (as many tools do): still watched.
    const std::string fresh = program("fresh.exf", stores(0x33));
    std::filesystem::rename(fresh, path);
    EXPECT_TRUE(waitUntil([&] { return byteAt(0x9000) == 0x33; }));

    window->setReloadOnChange(false);
    program("watched.exf", stores(0x44));
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(byteAt(0x9000), 0x33u);
    EXPECT_EQ(settings->value(QStringLiteral("emulation/reloadOnChange")).toBool(), false);
}

TEST_F(Emulation, SpeedEntriesSetThePaceOfTheClock) {
    make();
    const struct {
        Qt::Key key;
        int percent;
    } speeds[] = {
        {Qt::Key_1, 50}, {Qt::Key_2, 100}, {Qt::Key_3, 200}, {Qt::Key_4, 400}, {Qt::Key_5, 0}};
    for (const auto& s : speeds) {
        QAction* a = shortcut(QKeySequence(Qt::ALT | s.key));
        ASSERT_NE(a, nullptr) << s.percent;
        a->trigger();
        EXPECT_EQ(window->getSpeed(), s.percent);
        EXPECT_EQ(frame->getSpeed(), s.percent);
        EXPECT_TRUE(a->isChecked());
    }
    // As fast as possible: many emulated seconds go by; the status bar says so.
    start();
    runProgram(program("spin.exf", spinner));
    EXPECT_TRUE(waitUntil([&] { return slices() > 64 * 30; }));
    EXPECT_TRUE(window->speedText().contains(QStringLiteral("As fast as possible")));
}

TEST_F(Emulation, ZoomChangesTheWindowAndLeavesTheMachinesExpansion) {
    make();
    const int expansion = held([&] { return window->getMachine().getCMLcd()->getExpansion(); });
    const QSize before = window->size();
    for (int e = 1; e <= 8; ++e) {
        QAction* a = shortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + e)));
        ASSERT_NE(a, nullptr) << e;
        a->trigger();
        QApplication::processEvents();
        EXPECT_EQ(held([&] { return window->getMachine().getCMLcd()->getExpansion(); }), expansion);
        EXPECT_EQ(window->getLcd()->imageSize(), QSize(102 * expansion, 64 * expansion));
        EXPECT_GE(window->getLcd()->width(), 102 * e);
        EXPECT_GE(window->getLcd()->height(), 64 * e);
        EXPECT_EQ(window->getLcd()->displayFactor(), e);
        EXPECT_TRUE(a->isChecked());
    }
    EXPECT_GT(window->size().height(), before.height());
}

TEST_F(Emulation, AScreenshotIsTheDisplayAsShown) {
    make({{"Common.LCD.AfterImage", "false"}});
    start();
    window->openPath(
        QString::fromStdString(std::string(VELMO_BINARY_DIR) + "/examples/drawing.exf"));
    // drawing draws and ends; the last frame of its picture is on show.
    ASSERT_TRUE(waitUntil([&] {
        const QImage shown = window->getLcd()->shownImage();
        return !shown.isNull() && shown.pixelColor(0, 0).lightness() < 128;
    }));
    const std::string path = root.path("shot.png");
    ASSERT_TRUE(window->saveScreenshot(QString::fromStdString(path)));
    const QImage saved(QString::fromStdString(path));
    ASSERT_FALSE(saved.isNull());
    const QImage shown = window->getLcd()->shownImage();
    EXPECT_EQ(saved.size(), QSize(204, 128));
    EXPECT_EQ(saved.format(), QImage::Format_Grayscale8); // a grey picture, as the display is
    EXPECT_EQ(saved, shown.convertToFormat(QImage::Format_Grayscale8));
    EXPECT_FALSE(window->saveScreenshot(QStringLiteral("/nonexistent/dir/shot.png")));
}

TEST_F(Emulation, AFaultShowsInTheStatusBarAndTheProgramGoesOn) {
    make();
    start();
    runProgram(program("faults.exf", ".org 0x8000\nstart: .byte 0xff\n bra start\n"));
    // The program's name comes with the GUI's next events, the fault with the next poll.
    EXPECT_TRUE(waitUntil([&] {
        return window->statusText() == QStringLiteral("Running: faults.exf") &&
               window->faultText() == QStringLiteral("Fault: undefined instruction at pc 0x008001");
    })) << window->statusText().toStdString();
    EXPECT_EQ(state(), tavikostate::running);
    // In the status bar as a link that opens the log, where the fault is an error line.
    auto* label = window->findChild<QLabel*>(QStringLiteral("fault"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(waitUntil([&] { return label->isVisible(); }));
    EXPECT_EQ(label->toolTip(), window->faultText()); // whole, however narrow the bar
    EXPECT_FALSE(window->getLogWindow()->isVisible());
    Q_EMIT label->linkActivated(QStringLiteral("log"));
    EXPECT_TRUE(window->getLogWindow()->isVisible());
    EXPECT_TRUE(waitUntil([&] {
        for (const LogWindow::Entry& e : window->getLogWindow()->entries()) {
            if (e.level == Log::LogLevel::Error &&
                e.text.contains(QStringLiteral("undefined instruction"))) {
                return true;
            }
        }
        return false;
    }));
}

// drawing draws and ends: the window shows its picture as velmo-headless's screenshot does,
// after-image and all.
TEST_F(Emulation, TheLastPictureSettlesAsInAHeadlessScreenshot) {
    make();
    const std::string drawing = std::string(VELMO_BINARY_DIR) + "/examples/drawing.exf";
    const std::string shot = root.path("headless.png");
    const std::string cmd = "HOME=" + root.root() + " " + std::string(VELMO_BINARY_DIR) +
                            "/velmo-headless --screenshot " + shot + " " + drawing;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const QImage headless(QString::fromStdString(shot));
    ASSERT_FALSE(headless.isNull());
    start();
    window->openPath(QString::fromStdString(drawing));
    EXPECT_TRUE(waitUntil([&] {
        return state() == tavikostate::idle &&
               window->getLcd()->shownImage().convertToFormat(QImage::Format_Grayscale8) ==
                   headless.convertToFormat(QImage::Format_Grayscale8);
    }));
}

TEST_F(Emulation, AFileDroppedOnTheWindowIsLoaded) {
    make();
    start();
    const std::string path = program("dropped.exf", counter);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    EXPECT_TRUE(waitUntil([&] { return byteAt(0x9000) == 1; }));

    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    QDragEnterEvent other(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    other.setAccepted(false);
    QApplication::sendEvent(window.get(), &other);
    EXPECT_FALSE(other.isAccepted());
}

// Each cause in its own words, told before the running program is touched: it goes on.
TEST_F(Emulation, ALoadErrorNamesTheCauseAndTheRunningProgramGoesOn) {
    ini.parseLine("*.txt b:\\view.exf");
    make();
    start();
    runProgram(program("count.exf", counter));
    ASSERT_TRUE(waitUntil([&] { return byteAt(0x9000) == 1; }));
    TempDir elsewhere;
    std::filesystem::create_directory(root.path("folder"));
    const struct {
        std::string file;
        std::string says;
    } cases[] = {
        {"/nonexistent/prog.exf", "No such file: /nonexistent/prog.exf"},
        {root.path("folder"), root.path("folder") + " is a folder, not a program"},
        {root.write("short.exf", "abc"),
         root.path("short.exf") + " is not a valid .exf program: the header is cut short"},
        {root.write("notes.s", "nop\n"),
         root.path("notes.s") + " is not a program (.exf), and velmo.ini associates no program "
                                "with .s (no association for this file)"},
        {root.write("README", "x"), root.path("README") +
                                        " is not a program (.exf), and without an extension it "
                                        "has no associated program"},
        {elsewhere.write("away.txt", "x"), elsewhere.path("away.txt") +
                                               " lies outside the virtual root " + root.root() +
                                               ": a data file is opened through drive b:"},
        {root.write("notes.txt", "x"),
         "Cannot open its program " + root.path("view.exf") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(window->openPath(QString::fromStdString(c.file))) << c.file;
        EXPECT_EQ(window->getLastLoadError().toStdString(), c.says);
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("Load Error") && w->isVisible()) {
                box = qobject_cast<QMessageBox*>(w);
            }
        }
        ASSERT_NE(box, nullptr) << c.file;
        EXPECT_EQ(box->text(), QString::fromStdString(c.says));
        box->close();
    }
    // Never stopped, never started again.
    EXPECT_EQ(state(), tavikostate::running);
    EXPECT_EQ(byteAt(0x9000), 1u);
    EXPECT_TRUE(
        waitUntil([&] { return window->statusText().endsWith(QStringLiteral("count.exf")); }));
}

// A new program starts on a cleared display, without the after-image of the last one.
TEST_F(Emulation, ANewProgramStartsOnAClearedScreen) {
    make();
    start();
    window->openPath(
        QString::fromStdString(std::string(VELMO_BINARY_DIR) + "/examples/drawing.exf"));
    ASSERT_TRUE(waitUntil([&] {
        return state() == tavikostate::idle &&
               window->getLcd()->shownImage().pixelColor(0, 0).lightness() < 128;
    }));
    runProgram(program("spin.exf", spinner));
    const auto white = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    return false;
                }
            }
        }
        return true;
    };
    EXPECT_TRUE(waitUntil([&] { return white(window->getLcd()->shownImage()); }));
    EXPECT_TRUE(held([&] {
        const CMLcdPix* pix = window->getMachine().getCMLcd()->getCMLcdFunc()->getCMLcdPix();
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (pix->pget(x, y) != 0) {
                    return false;
                }
            }
        }
        return true;
    }));
}

TEST_F(Emulation, WithSoundOnTheWindowAttachesAnAudioDevice) {
    make({{"Common.Misc.Sound", "true"}});
    EXPECT_NE(window->getMachine().getSDSound(), nullptr);
}

// With no audio device on the host the sound device warns once and the emulation goes on.
TEST_F(Emulation, WithNoAudioDeviceAWarningAndSilence) {
    make({{"Common.Misc.Sound", "true"}});
    const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    std::string logged;
    Log::getInstance()->setLogOutput(std::make_unique<CapturedLog>(logged));
    Log::getInstance()->setLogLevel(Log::LogLevel::Warning);
    start();
    window->setSpeed(0);
    runProgram(std::string(VELMO_BINARY_DIR) + "/examples/tune.exf");
    const uint64_t from = slices();
    EXPECT_TRUE(waitUntil([&] { return slices() > from + 200; })); // the tune plays on
    stop();
    Log::getInstance()->setLogOutput(nullptr);
    qputenv("SDL_AUDIODRIVER", driver);
    EXPECT_NE(logged.find("Warning. No sound device"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("Warning. No sound device"), logged.rfind("Warning. No sound device"));
}

TEST_F(Emulation, WithSoundOffThereIsNone) {
    make();
    EXPECT_EQ(window->getMachine().getSDSound(), nullptr);
}

// A key press reaches the running program: the GUI's request goes first at the next poll.
TEST_F(Emulation, AKeyPressReachesTheRunningProgram) {
    make();
    start();
    runProgram(std::string(VELMO_BINARY_DIR) + "/examples/keys.exf");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &release);
    // keys logs each code at 0x9000 and counts them at 0x8ffe.
    EXPECT_TRUE(waitUntil([&] { return byteAt(0x8ffe) == 2; }));
    EXPECT_EQ(byteAt(0x9000), 0x10u);
}

} // namespace

// At 1x the window is narrow: the fault stays readable, elided within the status bar (the start
// of its kind and its address kept), the whole text in its tooltip, and it still opens the log;
// the window keeps its width. With room, at 4x, it is shown whole.
TEST_F(Emulation, AFaultIsReadableAtTheSmallestZoom) {
    make();
    window->setZoom(1);
    const int narrow = window->width();
    start();
    runProgram(program("faults.exf", ".org 0x8000\nstart: .byte 0xff\n bra start\n"));
    const QString full = QStringLiteral("Fault: undefined instruction at pc 0x008001");
    ASSERT_TRUE(waitUntil([&] { return window->faultText() == full; }));
    auto* fault = window->findChild<ElidedLabel*>(QStringLiteral("fault"));
    auto* status = window->findChild<ElidedLabel*>(QStringLiteral("status"));
    ASSERT_NE(fault, nullptr);
    ASSERT_NE(status, nullptr);
    window->updateStatus();
    ASSERT_TRUE(waitUntil([&] { return fault->isVisible() && fault->width() > 0; }));
    waitUntil([] { return false; }, 100); // the layout settles

    EXPECT_EQ(window->width(), narrow);
    const QString shown = fault->shownText();
    EXPECT_LE(fault->fontMetrics().horizontalAdvance(shown), fault->contentsRect().width());
    const QRect at(fault->mapTo(window->statusBar(), QPoint(0, 0)), fault->size());
    EXPECT_LE(at.right(), window->statusBar()->contentsRect().right());
    EXPECT_LE(status->geometry().right(), fault->geometry().left());
    if (shown != full) {
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Fault: u"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("0x008001"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026)));
    }
    EXPECT_GE(shown.size(), full.size() / 2) << shown.toStdString();
    EXPECT_EQ(fault->toolTip(), full);
    EXPECT_TRUE(fault->text().startsWith(QStringLiteral("<a href=\"log\">")));
    EXPECT_TRUE(status->shownText().startsWith(QStringLiteral("Run")))
        << status->shownText().toStdString();
    Q_EMIT fault->linkActivated(QStringLiteral("log"));
    EXPECT_TRUE(window->getLogWindow()->isVisible());

    window->setZoom(4);
    EXPECT_TRUE(waitUntil([&] { return fault->shownText() == full; }))
        << fault->shownText().toStdString();
}
