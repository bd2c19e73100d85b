// The State menu: slots, undo, the state kept at closing, rewind.
#include "desktopfixture.h"

#include "base/tavikostate.h"
#include "host/common/sdlsound.h"
#include "host/common/sliceclock.h"
#include "host/qt/preferences.h"
#include "host/qt/qtelcd.h"
#include "host/qt/statemenu.h"
#include "memory/memory.h"
#include "wbios/watchdt.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>

#include <csignal>
#include <fstream>
#include <sys/resource.h>

namespace {

class States : public DesktopFixture {
public:
    // keys shows the last button code it got and logs the codes (count at 0x8ffe).
    const QString keys =
        QString::fromStdString(std::string(VELMO_BINARY_DIR) + "/examples/keys.exf");

    void makeStates(std::vector<std::pair<std::string, std::string>> set = {}) {
        set.emplace_back("Common.LCD.AfterImage", "false"); // a picture that does not fade
        make(set);                                          // its states in folder()
        // A state keeps the calendar clock: on the host's, two states of a paused machine
        // taken a second apart would differ.
        std::tm start{};
        ASSERT_TRUE(SliceClock::parse("2027-01-01 00:00:00", &start));
        window->getMachine().getWatchDT()->setClock(
            std::make_unique<SliceClock>(start, window->getMachine()));
    }
    QString folder() const { return QString::fromStdString(root.path("states")); }
    StateMenu& menu() { return window->getStateMenu(); }
    QString slot(int n) { return menu().slots().slotPath(window->getProgramPath(), n); }

    void runKeys() {
        ASSERT_TRUE(window->openPath(keys));
        ASSERT_TRUE(waitUntil([&] {
            return state() == tavikostate::running && window->getProgramPath() == keys &&
                   slices() > 8;
        }));
    }
    void press(int key) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(type, key, Qt::NoModifier);
            QApplication::sendEvent(window.get(), &e);
        }
    }
    // A button pressed and let go, and the program's echo of it on show.
    void echo(int key, unsigned count) {
        const QImage before = screen();
        press(key);
        ASSERT_TRUE(waitUntil([&] { return byteAt(0x8ffe) == count && screen() != before; }));
    }
    void backspace(QEvent::Type type, bool autoRepeat = false) {
        QKeyEvent e(type, Qt::Key_Backspace, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(window.get(), &e);
        EXPECT_TRUE(e.isAccepted());
    }
    std::vector<uint8_t> machineState() {
        return held([&] { return window->getMachine().saveState(); });
    }
    QImage screen() const { return window->getLcd()->shownImage(); }
    QAction* action(const char* name) const {
        return window->findChild<QAction*>(QString::fromLatin1(name));
    }
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The box of that title on show, closed; false when there is none.
    static bool closeBox(const QString& title) {
        bool found = false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == title && w->isVisible()) {
                found = true;
                w->close();
            }
        }
        return found;
    }
};

// A slot keeps the moment it was saved: loaded, the machine is as it was then (its whole
// state, the picture on show, the slice count), also while paused, which it stays. Undo load
// goes back to the moment before the load, and a second undo to the load again.
TEST_F(States, ASlotLoadsTheMomentSavedAndTheLoadCanBeUndone) {
    makeStates();
    start();
    runKeys();
    window->setPaused(true);
    const std::vector<uint8_t> saved = machineState();
    const QImage savedScreen = screen();
    const uint64_t at = slices();
    ASSERT_EQ(menu().saveSlot(1), QString());
    EXPECT_TRUE(
        window->statusBar()->currentMessage().startsWith(QStringLiteral("Saved to slot 1")));
    EXPECT_FALSE(menu().canUndoLoad());

    window->setPaused(false);
    echo(Qt::Key_Left, 2);
    window->setPaused(true);
    const std::vector<uint8_t> echoed = machineState();
    const QImage echoedScreen = screen();

    ASSERT_EQ(menu().loadSlot(1), QString());
    EXPECT_EQ(machineState(), saved);
    EXPECT_EQ(screen(), savedScreen);
    EXPECT_EQ(slices(), at);
    EXPECT_EQ(byteAt(0x8ffe), 0u);
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(slices(), at); // still paused
    EXPECT_TRUE(window->isPaused());

    ASSERT_TRUE(menu().canUndoLoad());
    ASSERT_EQ(menu().undoLoad(), QString());
    EXPECT_EQ(machineState(), echoed);
    EXPECT_EQ(screen(), echoedScreen);
    ASSERT_EQ(menu().undoLoad(), QString());
    EXPECT_EQ(machineState(), saved);

    // It runs on from there.
    window->setPaused(false);
    echo(Qt::Key_Right, 2);
    EXPECT_EQ(byteAt(0x9000), 0x40u);
}

// Undo save gives the slot what it held before: the earlier state, or nothing for a slot that
// was empty; a second undo puts the save back. Nothing to undo is told, not done.
TEST_F(States, UndoSaveGivesTheSlotItsPreviousContent) {
    makeStates();
    start();
    runKeys();
    EXPECT_FALSE(menu().undoSave().isEmpty());
    ASSERT_EQ(menu().saveSlot(3), QString());
    const QByteArray first = contents(slot(3));
    echo(Qt::Key_Left, 2);
    ASSERT_EQ(menu().saveSlot(3), QString());
    const QByteArray second = contents(slot(3));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_NE(first, second);
    menu().refresh();
    EXPECT_EQ(action("stateUndoSave")->text(), QStringLiteral("&Undo Save to Slot 3"));

    ASSERT_EQ(menu().undoSave(), QString());
    EXPECT_EQ(contents(slot(3)), first);
    ASSERT_EQ(menu().undoSave(), QString());
    EXPECT_EQ(contents(slot(3)), second);

    ASSERT_EQ(menu().saveSlot(4), QString());
    ASSERT_TRUE(QFileInfo::exists(slot(4)));
    ASSERT_EQ(menu().undoSave(), QString());
    EXPECT_FALSE(QFileInfo::exists(slot(4)));
    EXPECT_EQ(contents(slot(3)), second); // only the last save is undone
    menu().refresh();
    EXPECT_EQ(action("stateLoad4")->text(), QStringLiteral("Slot 4 \u2013 empty"));
    EXPECT_FALSE(action("stateLoad4")->isEnabled());
}

// Each slot entry shows the picture saved with it, one pixel per dot, and the time; an empty
// slot says so and cannot be loaded. The slots live in a folder of the program's own.
TEST_F(States, SlotEntriesShowTheirPictureAndTime) {
    makeStates({{"Common.LCD.Expansion", "3"}});
    start();
    runKeys();
    echo(Qt::Key_Left, 2);
    window->setPaused(true);
    ASSERT_EQ(menu().saveSlot(2), QString());
    const QImage dots = window->capture(QTETaviko::Capture::Dots);
    menu().refresh();
    for (const char* name : {"stateLoad2", "stateSave2"}) {
        QAction* a = action(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(a->text().startsWith(QStringLiteral("Slot 2 \u2013 "))) << name;
        EXPECT_FALSE(a->text().contains(QStringLiteral("empty"))) << name;
        EXPECT_TRUE(a->isEnabled()) << name;
        ASSERT_FALSE(a->icon().isNull()) << name;
        const QImage icon = a->icon()
                                .pixmap(QSize(QTELcd::dotsWide, QTELcd::dotsHigh))
                                .toImage()
                                .convertToFormat(QImage::Format_Grayscale8);
        EXPECT_EQ(icon, dots) << name;
    }
    EXPECT_EQ(action("stateLoad1")->text(), QStringLiteral("Slot 1 \u2013 empty"));
    EXPECT_FALSE(action("stateLoad1")->isEnabled());
    EXPECT_TRUE(action("stateSave1")->isEnabled());
    EXPECT_TRUE(action("stateLoad1")->icon().isNull());
    EXPECT_EQ(QFileInfo(slot(2)).absolutePath(),
              folder() + QLatin1Char('/') + StateSlots::folderName(keys));
}

// The folder of a program: named after it, apart from another of the same name elsewhere, and
// under the user's data folder unless the settings choose another.
TEST_F(States, EachProgramHasItsOwnFolderUnderTheDataFolder) {
    make();
    settings->remove(QLatin1String(StateMenu::folderKey));
    const QString a = StateSlots::folderName(QStringLiteral("/games/one/game.exf"));
    EXPECT_TRUE(a.startsWith(QStringLiteral("game.exf-")));
    EXPECT_EQ(a, StateSlots::folderName(QStringLiteral("/games/one/game.exf")));
    EXPECT_NE(a, StateSlots::folderName(QStringLiteral("/games/two/game.exf")));
    EXPECT_EQ(menu().dataFolder(),
              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                  QStringLiteral("/states"));
    settings->setValue(QLatin1String(StateMenu::folderKey), folder());
    EXPECT_EQ(menu().dataFolder(), folder());
}

// A slot that is no state, cut short or damaged is refused with its reason, in a box, and the
// machine is left exactly as it was; the menu says the slot cannot be read.
TEST_F(States, ABrokenSlotIsRefusedAndTheMachineUntouched) {
    makeStates();
    start();
    runKeys();
    ASSERT_EQ(menu().saveSlot(5), QString());
    const QByteArray good = contents(slot(5));
    QByteArray flipped = good;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
    window->setPaused(true);
    const std::vector<uint8_t> before = machineState();
    const QImage shown = screen();
    for (const QByteArray& bad :
         {QByteArray("not a state at all"), good.left(good.size() / 2), flipped}) {
        {
            std::ofstream out(slot(5).toStdString(), std::ios::binary | std::ios::trunc);
            out.write(bad.constData(), bad.size());
        }
        menu().refresh();
        EXPECT_EQ(action("stateLoad5")->text(), QStringLiteral("Slot 5 \u2013 cannot be read"));
        const QString error = menu().loadSlot(5);
        EXPECT_TRUE(error.startsWith(QStringLiteral("Slot 5 cannot be loaded: ")))
            << error.toStdString();
        EXPECT_TRUE(closeBox(QStringLiteral("Load State")));
        EXPECT_EQ(machineState(), before);
        EXPECT_EQ(screen(), shown);
        EXPECT_FALSE(menu().canUndoLoad());
    }
    EXPECT_EQ(menu().loadSlot(6), QStringLiteral("Slot 6 is empty."));
    EXPECT_TRUE(closeBox(QStringLiteral("Load State")));
    EXPECT_EQ(machineState(), before);
}

// A state of another program is not loaded over this one.
TEST_F(States, AStateOfAnotherProgramIsRefused) {
    makeStates();
    start();
    runKeys();
    const QString file = QString::fromStdString(root.path("keys.vst"));
    ASSERT_EQ(menu().saveFile(file), QString());
    window->openPath(QString::fromStdString(program("spin.exf", spinner)));
    ASSERT_TRUE(
        waitUntil([&] { return window->getProgramPath().endsWith(QStringLiteral("spin.exf")); }));
    window->setPaused(true);
    const std::vector<uint8_t> before = machineState();
    const QString error = menu().loadFile(file);
    EXPECT_TRUE(error.contains(QStringLiteral("open that program first"))) << error.toStdString();
    EXPECT_TRUE(closeBox(QStringLiteral("Load State")));
    EXPECT_EQ(machineState(), before);
    window->setPaused(false);
    // The same program takes it.
    ASSERT_TRUE(window->openPath(keys));
    ASSERT_TRUE(waitUntil([&] { return window->getProgramPath() == keys; }));
    EXPECT_EQ(menu().loadFile(file), QString());
}

// A data folder that cannot be made, or a slot that cannot be written (a full disk), is told;
// the slot keeps what it had.
TEST_F(States, AnUnwritableFolderIsToldAndTheSlotKeepsItsContent) {
    makeStates();
    start();
    runKeys();
    ASSERT_EQ(menu().saveSlot(1), QString());
    const QByteArray kept = contents(slot(1));
    const std::string blocked = root.write("plain-file", "x") + "/states";
    settings->setValue(QLatin1String(StateMenu::folderKey), QString::fromStdString(blocked));
    const QString error = menu().saveSlot(1);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Slot 1 was not saved: Cannot make the folder")))
        << error.toStdString();
    EXPECT_EQ(window->statusBar()->currentMessage(), error);
    EXPECT_TRUE(closeBox(QStringLiteral("Save State")));
    EXPECT_EQ(menu().slots().undoSlot(), 1); // the save that worked

    // A full disk: no file may grow past a few bytes (a limit even root keeps to).
    settings->setValue(QLatin1String(StateMenu::folderKey), folder());
    echo(Qt::Key_Left, 2);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    tiny.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const QString full = menu().saveSlot(1);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_TRUE(full.startsWith(QStringLiteral("Slot 1 was not saved: "))) << full.toStdString();
    EXPECT_TRUE(closeBox(QStringLiteral("Save State")));
    EXPECT_EQ(contents(slot(1)), kept);
}

// The state of a program that runs is kept when the window closes; the next window offers
// it when that program starts, once, and goes on from it when told to.
TEST_F(States, ContinueWhereILeftOffAcrossTwoWindows) {
    makeStates();
    start();
    runKeys();
    echo(Qt::Key_Left, 2);
    const QImage left = screen();
    stop();
    ASSERT_TRUE(QFileInfo::exists(menu().slots().resumePath(keys)));
    window.reset();
    QApplication::processEvents();

    makeStates();
    start();
    runKeys();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        box = window->findChild<QMessageBox*>(QStringLiteral("Continue"));
        return box != nullptr && box->isVisible();
    }));
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("Continue keys.exf where you left off")));
    EXPECT_EQ(byteAt(0x8ffe), 0u); // a fresh start until told
    QAbstractButton* yes = nullptr;
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == QLatin1String("Continue")) {
            yes = b;
        }
    }
    ASSERT_NE(yes, nullptr);
    yes->click();
    ASSERT_TRUE(waitUntil([&] { return byteAt(0x8ffe) == 2; }));
    EXPECT_EQ(screen(), left);
    EXPECT_TRUE(menu().canUndoLoad());

    // A reload is no new start: not offered again.
    ASSERT_TRUE(waitUntil(
        [&] { return window->findChild<QMessageBox*>(QStringLiteral("Continue")) == nullptr; }));
    const uint64_t starts = held([&] { return window->getMachine().getProgramStarts(); });
    window->reloadProgram();
    ASSERT_TRUE(waitUntil(
        [&] { return held([&] { return window->getMachine().getProgramStarts(); }) > starts; }));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(window->findChild<QMessageBox*>(QStringLiteral("Continue")), nullptr);
}

// With the setting off, nothing is kept at closing and nothing offered.
TEST_F(States, ContinueOffKeepsNothing) {
    makeStates();
    settings->setValue(QLatin1String(StateMenu::resumeKey), false);
    start();
    runKeys();
    stop();
    EXPECT_FALSE(QFileInfo::exists(menu().slots().resumePath(keys)));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(menu().slots().resumePath(keys)).absolutePath()));
}

// Held, Backspace runs the machine backwards, a state (16 slices) a step, each shown, the
// sound muted; let go, the machine goes on from the state it reached. Repeats change nothing.
TEST_F(States, RewindGoesBackAndGoesOnFromThere) {
    makeStates({{"Common.Misc.Sound", "true"}});
    start();
    runKeys();
    ASSERT_TRUE(waitUntil([&] { return slices() > 40; }));
    const QImage before = screen();
    echo(Qt::Key_Left, 2);
    const uint64_t pressed = slices();
    ASSERT_TRUE(waitUntil([&] { return slices() > pressed + 3 * StateMenu::captureSlices; }));
    const std::size_t taken = held([&] { return menu().ring().size(); });
    EXPECT_GE(taken, 4u);

    backspace(QEvent::KeyPress);
    backspace(QEvent::KeyRelease, true);
    backspace(QEvent::KeyPress, true);
    EXPECT_TRUE(menu().isRewinding());
    auto* sound = dynamic_cast<SDLSound*>(window->getMachine().getSDSound());
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->isMuted());
    // Back to before the press: its log is empty and its picture on show again.
    ASSERT_TRUE(waitUntil([&] { return byteAt(0x8ffe) == 0 && screen() == before; }));
    const uint64_t reached = slices();
    EXPECT_LT(reached, pressed);
    EXPECT_GE(menu().rewindSteps(), 1u);
    EXPECT_LT(held([&] { return menu().ring().size(); }), taken);
    backspace(QEvent::KeyRelease);
    EXPECT_FALSE(menu().isRewinding());
    EXPECT_FALSE(sound->isMuted());

    ASSERT_TRUE(waitUntil([&] { return slices() > reached + 2 * StateMenu::captureSlices; }));
    echo(Qt::Key_Right, 2);
    EXPECT_EQ(byteAt(0x9000), 0x40u);
}

// Rewind off (Edit > Preferences) takes no states, and Backspace says it is off.
TEST_F(States, RewindOffTakesNoStates) {
    makeStates();
    {
        Preferences dialog(window->getMachine().getOption(), *settings, window.get());
        auto* rewind = qobject_cast<QCheckBox*>(dialog.field(StateMenu::rewindKey));
        ASSERT_NE(rewind, nullptr);
        EXPECT_TRUE(rewind->isChecked());
        rewind->setChecked(false);
        dialog.save(Option());
    }
    EXPECT_FALSE(settings->value(QLatin1String(StateMenu::rewindKey)).toBool());
    menu().applySettings();
    EXPECT_FALSE(action("stateRewind")->isChecked());
    start();
    runKeys();
    ASSERT_TRUE(waitUntil([&] { return slices() > 4 * StateMenu::captureSlices; }));
    EXPECT_TRUE(held([&] { return menu().ring().empty(); }));
    backspace(QEvent::KeyPress);
    EXPECT_FALSE(menu().isRewinding());
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("Rewind is off (State > Rewind)"));
    backspace(QEvent::KeyRelease);
}

// F1 to F9 load the slots and Shift with them saves; none of them, nor Backspace, is taken
// by another entry or a device button, and they can be bound again.
TEST_F(States, SlotKeysAreShortcutsOfTheirOwn) {
    make();
    ShortcutMap map = window->getShortcutMap();
    EXPECT_FALSE(map.hasConflicts());
    for (int n = 1; n <= StateSlots::count; ++n) {
        const auto f = static_cast<Qt::Key>(Qt::Key_F1 + n - 1);
        const int load = map.find(QStringLiteral("stateLoad%1").arg(n));
        const int save = map.find(QStringLiteral("stateSave%1").arg(n));
        ASSERT_GE(load, 0);
        ASSERT_GE(save, 0);
        EXPECT_EQ(map.entries()[static_cast<std::size_t>(load)].keys, QKeySequence(f));
        EXPECT_EQ(map.entries()[static_cast<std::size_t>(save)].keys, QKeySequence(Qt::SHIFT | f));
    }
    EXPECT_EQ(window->getKeyMap().buttonFor(Qt::Key_Backspace, 22), 0);
    EXPECT_FALSE(map.refusal(QKeySequence(Qt::Key_Backspace)).isEmpty());
    const int keysEntry = map.find(QStringLiteral("Help > Keys"));
    ASSERT_GE(keysEntry, 0);
    EXPECT_EQ(map.entries()[static_cast<std::size_t>(keysEntry)].keys,
              QKeySequence(Qt::CTRL | Qt::Key_H));

    const int load1 = map.find(QStringLiteral("stateLoad1"));
    ASSERT_TRUE(map.set(static_cast<std::size_t>(load1), QKeySequence(Qt::CTRL | Qt::Key_F1)));
    window->setShortcutMap(map);
    EXPECT_EQ(action("stateLoad1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F1));
}

} // namespace
