/*
 * Builds the State menu and carries out its entries on the GUI thread, while poll() and step() run
 * on the emulation thread to fill the rewind ring and play it back. A save goes through encode(),
 * which takes picture and state under one hold and compresses after letting go; a load goes
 * through loadFile(), which does its checks before apply() touches the machine. The two threads
 * share the machine, the ring and its settings under the event mutex, and the held state of
 * Backspace and the step count through atomics. programPath() has to come before a slot path is
 * asked for, as it brings the slots' folder up to date. Failures of the menu's entries come back
 * as text already shown to the user, so callers must not show them again.
 */
#include "host/qt/statemenu.h"

#include "base/serializer.h"
#include "host/common/eventmutex.h"
#include "host/common/sdlsound.h"
#include "host/common/statefile.h"
#include "host/qt/debugcontrol.h"
#include "host/qt/qteframe.h"
#include "host/qt/qtelcd.h"
#include "host/qt/qtetaviko.h"
#include "lcd/cmlcd.h"
#include "lcd/lcdimage.h"
#include "log/log.h"
#include "main/taviko.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>

#include <algorithm>
#include <thread>

namespace {

// How long a result stays in the status bar, in milliseconds.
constexpr int messageMs = 5000;
// While rewinding, the GUI thread gets the event mutex at least this often.
constexpr auto restPoll = std::chrono::milliseconds(10);

// The slot menus show each picture at one pixel per dot.
class ThumbnailStyle : public QProxyStyle {
public:
    // Menus take the size of their icons from this metric, so the pictures made by dotsOf() are
    // not shrunk to the usual small icon. Other metrics stay those of the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_SmallIconSize) {
            return QTELcd::dotsWide;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

qint64 msSince(std::chrono::steady_clock::time_point start) {
    // The steady clock keeps the measured time right when the system's clock is set meanwhile.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// One pixel per dot of a picture at the machine's expansion: each dot's top-left pixel, as
// View > Screenshot of the Dots takes it.
QImage dotsOf(const QImage& picture) {
    // A picture twice as wide as the dots gives e = 2, so dot (3, 5) is read from pixel (6, 10). A
    // picture narrower than the dots would give 0 and read pixel (0, 0) for every dot, hence at
    // least 1.
    const int e = std::max(1, picture.width() / QTELcd::dotsWide);
    QImage dots(QTELcd::dotsWide, QTELcd::dotsHigh, QImage::Format_Grayscale8);
    dots.fill(Qt::white);
    // The second bound in each loop stops at the picture's edge: dots beyond a smaller picture, or
    // all of them for a null one, stay white.
    for (int y = 0; y < QTELcd::dotsHigh && y * e < picture.height(); ++y) {
        for (int x = 0; x < QTELcd::dotsWide && x * e < picture.width(); ++x) {
            dots.setPixel(x, y, picture.pixel(x * e, y * e));
        }
    }
    return dots;
}

QString kilobytes(std::size_t bytes) {
    // Rounds up, so a small file does not read as 0 KB: 1 byte gives 1, 2048 give 2, 2049 give 3.
    return QString::number((bytes + 1023) / 1024);
}

} // namespace

// The GUI thread's hold on the event mutex, through the window's (which nests).
class StateMenu::Hold {
public:
    // Bound to a scope, so early returns and exceptions let the emulation go on too. Holds may
    // overlap, as when the open menu already pauses the window.
    explicit Hold(QTETaviko& w) : w(w) { w.pauseEmulate(); }
    ~Hold() { w.resumeEmulate(); }
    // A copy would resume a second time for a single pause.
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    QTETaviko& w;
};

// The initialiser of files calls dataFolder(), which reads settings, so settings must stay
// declared before files in the class.
StateMenu::StateMenu(QTETaviko& window, QTEFrame& frame, EventMutex& mutex, QSettings& settings)
    : window(window), frame(frame), mutex(mutex), settings(settings), files(dataFolder()) {
    setObjectName(QStringLiteral("stateMenu"));
    stateMenu = new QMenu(tr("&State"), &window);
    QAction* before = nullptr;
    for (QAction* a : window.menuBar()->actions()) {
        // Compared without the mnemonic mark, so "&View" matches. With no such menu, before stays
        // null and the State menu goes to the end of the bar.
        if (a->text().remove(QLatin1Char('&')) == QLatin1String("View")) {
            before = a;
        }
    }
    window.menuBar()->insertMenu(before, stateMenu);
    // As the File menu: the moment saved is the one the menu was opened at.
    connect(stateMenu, &QMenu::aboutToShow, this, [this] {
        this->window.pauseEmulate();
        refresh();
    });
    // The counterpart of the pause at aboutToShow: the emulation is held as long as the menu is
    // open, and without this it would stay held.
    connect(stateMenu, &QMenu::aboutToHide, &window, &QTETaviko::resumeEmulate);

    saveMenu = stateMenu->addMenu(tr("Save to Slot"));
    loadMenu = stateMenu->addMenu(tr("Load from Slot"));
    thumbnailStyle = std::make_unique<ThumbnailStyle>();
    for (QMenu* m : {saveMenu, loadMenu}) {
        // setStyle does not take ownership, so thumbnailStyle keeps the style alive and the
        // destructor detaches it from both menus.
        m->setStyle(thumbnailStyle.get());
    }
    for (int n = 1; n <= StateSlots::count; ++n) {
        // Qt numbers its function keys in sequence: slot 1 gets F1, slot 3 gets F1 + 2 = F3.
        const auto f = static_cast<Qt::Key>(Qt::Key_F1 + n - 1);
        QAction* save = saveMenu->addAction(tr("Slot %1").arg(n), this, [this, n] { saveSlot(n); });
        save->setObjectName(QStringLiteral("stateSave%1").arg(n));
        save->setShortcut(QKeySequence(Qt::SHIFT | f));
        saveActions[static_cast<std::size_t>(n - 1)] = save;
        QAction* load = loadMenu->addAction(tr("Slot %1").arg(n), this, [this, n] { loadSlot(n); });
        load->setObjectName(QStringLiteral("stateLoad%1").arg(n));
        load->setShortcut(QKeySequence(f));
        loadActions[static_cast<std::size_t>(n - 1)] = load;
    }
    stateMenu->addSeparator();
    undoLoadAction = stateMenu->addAction(tr("Undo &Load"), this, [this] { undoLoad(); });
    undoLoadAction->setObjectName(QStringLiteral("stateUndoLoad"));
    undoLoadAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undoLoadAction->setToolTip(tr("Back to the moment before the last load"));
    undoSaveAction = stateMenu->addAction(tr("&Undo Save"), this, [this] { undoSave(); });
    undoSaveAction->setObjectName(QStringLiteral("stateUndoSave"));
    undoSaveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    undoSaveAction->setToolTip(tr("Give the slot saved last what it held before"));
    stateMenu->addSeparator();
    stateMenu->addAction(tr("Save State &As..."), this, &StateMenu::saveAs)
        ->setObjectName(QStringLiteral("stateSaveAs"));
    stateMenu->addAction(tr("Load State from &File..."), this, &StateMenu::loadFrom)
        ->setObjectName(QStringLiteral("stateLoadFrom"));
    stateMenu->addSeparator();
    continueAction =
        stateMenu->addAction(tr("&Continue Where I Left Off"), this, [this] { continueSession(); });
    continueAction->setObjectName(QStringLiteral("stateContinue"));
    continueAction->setToolTip(tr("The state kept when the window last closed on this program"));
    rewindAction = stateMenu->addAction(tr("&Rewind While Backspace Is Held"));
    rewindAction->setObjectName(QStringLiteral("stateRewind"));
    rewindAction->setCheckable(true);
    // The setting is written first because applySettings() reads it back, and does not take the
    // action's check mark.
    connect(rewindAction, &QAction::toggled, this, [this](bool on) {
        this->settings.setValue(QLatin1String(rewindKey), on);
        applySettings();
    });

    connect(&window, &QTETaviko::programLoaded, this, &StateMenu::programLoaded);
    window.installEventFilter(this);
    // Comes after the actions are made, since it sets the check mark of rewindAction.
    applySettings();
}

StateMenu::~StateMenu() {
    // The menus are the window's and outlive this; their style does not.
    saveMenu->setStyle(nullptr);
    loadMenu->setStyle(nullptr);
}

// Read from the settings at each call, so a changed folder needs no notice here.
QString StateMenu::dataFolder() const {
    const QString chosen = settings.value(QLatin1String(folderKey)).toString();
    if (!chosen.isEmpty()) {
        return chosen;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/states");
}

QString StateMenu::programPath() {
    files.setRoot(dataFolder()); // a change of the setting holds from the next use
    return window.getProgramPath();
}

QString StateMenu::fail(const QString& title, const QString& text) {
    window.statusBar()->showMessage(text, messageMs);
    window.showWarning(title, text);
    return text;
}

std::optional<std::vector<uint8_t>> StateMenu::encode() {
    StateFile::Contents c;
    c.velmoVersion = VELMO_VERSION;
    {
        // Picture and state are taken under the same hold, so the thumbnail shows exactly the
        // moment that is saved. The check for a debugger stop belongs inside it as well: before
        // the hold the machine could still run into one.
        const Hold hold(window);
        if (insideSlice()) {
            return std::nullopt;
        }
        Taviko& machine = window.getMachine();
        const LcdImage image = LcdImage::fromCMLcd(*machine.getCMLcd());
        c.thumbnail = StateFile::png(image.width, image.height, image.levels);
        c.state = machine.saveState();
    }
    return StateFile::encode(c); // the compression need not hold the emulation
}

bool StateMenu::stoppedInDebugger() const {
    return window.getDebugControl().isStopped();
}

bool StateMenu::insideSlice() const {
    return window.getDebugControl().isInsideSlice();
}

QString StateMenu::saveSlot(int n) {
    const QString program = programPath();
    if (program.isEmpty()) {
        return fail(tr("Save State"), tr("Open a program first: its states are kept with it."));
    }
    // The time shown covers taking the state, compressing it and writing the file.
    const auto start = std::chrono::steady_clock::now();
    const std::optional<std::vector<uint8_t>> encoded = encode();
    if (!encoded) {
        return fail(tr("Save State"), tr(stoppedText));
    }
    const std::vector<uint8_t>& bytes = *encoded;
    if (const QString error = files.write(files.slotPath(program, n), bytes, n); !error.isEmpty()) {
        return fail(tr("Save State"), tr("Slot %1 was not saved: %2").arg(n).arg(error));
    }
    window.statusBar()->showMessage(tr("Saved to slot %1 (%2 KB in %3 ms)")
                                        .arg(n)
                                        .arg(kilobytes(bytes.size()))
                                        .arg(msSince(start)),
                                    messageMs);
    refresh();
    return {};
}

QString StateMenu::saveFile(const QString& path) {
    if (programPath().isEmpty()) {
        return fail(tr("Save State"), tr("Open a program first."));
    }
    const std::optional<std::vector<uint8_t>> encoded = encode();
    if (!encoded) {
        return fail(tr("Save State"), tr(stoppedText));
    }
    if (const QString error = files.write(path, *encoded); !error.isEmpty()) {
        return fail(tr("Save State"), error);
    }
    window.statusBar()->showMessage(tr("Saved the state to %1").arg(path), messageMs);
    return {};
}

QString StateMenu::loadSlot(int n) {
    const QString program = programPath();
    if (program.isEmpty()) {
        return fail(tr("Load State"), tr("Open a program first: its states are kept with it."));
    }
    const QString path = files.slotPath(program, n);
    // An empty slot gets its own message here instead of a read error from loadFile().
    if (!QFileInfo::exists(path)) {
        return fail(tr("Load State"), tr("Slot %1 is empty.").arg(n));
    }
    return loadFile(path, tr("Slot %1").arg(n));
}

QString StateMenu::loadFile(const QString& path) {
    return loadFile(path, QFileInfo(path).fileName());
}

// The checks go from the file to the program to the replay, and the machine is changed in apply()
// alone, so a refusal at any of them leaves the running program and the undo state as they were.
QString StateMenu::loadFile(const QString& path, const QString& what) {
    const auto start = std::chrono::steady_clock::now();
    StateFile::Contents c;
    std::string program;
    try {
        // Reading, decoding and finding the program's name share one try, so a damaged file ends
        // in a message whichever of them throws.
        c = StateFile::decode(StateFile::read(path.toStdString()));
        program = Taviko::stateProgram(c.state);
    } catch (const StateException& e) {
        return fail(tr("Load State"),
                    tr("%1 cannot be loaded: %2").arg(what, QString::fromStdString(e.getReason())));
    }
    const QString running = programPath();
    const QString runs = QString::fromLocal8Bit(program.c_str());
    // Absolute paths are compared, so a program opened by a relative path matches its state: with
    // /home/u as the current folder, games/a and /home/u/games/a are the same.
    if (running.isEmpty() ||
        QFileInfo(runs).absoluteFilePath() != QFileInfo(running).absoluteFilePath()) {
        return fail(tr("Load State"),
                    tr("%1 is a state of %2: open that program first.").arg(what, runs));
    }
    if (window.isRecording() || window.isPlayingReplay()) {
        return fail(tr("Load State"), tr("A replay is being recorded or played: it would no "
                                         "longer match. Stop it first."));
    }
    // apply() has already told the user of its error, so it is passed on without another fail().
    if (const QString error = apply(c.state, c.version, what); !error.isEmpty()) {
        return error;
    }
    window.statusBar()->showMessage(tr("Loaded %1 (%2 ms)").arg(what).arg(msSince(start)),
                                    messageMs);
    refresh();
    return {};
}

QString StateMenu::apply(const std::vector<uint8_t>& state, uint32_t format, const QString& what) {
    std::vector<std::string> problems;
    {
        const Hold hold(window);
        if (insideSlice()) {
            return fail(tr("Load State"), tr(stoppedText));
        }
        Taviko& machine = window.getMachine();
        // Taken before the load but moved into beforeLoad only after it succeeds: when loadState
        // throws, the earlier undo state remains.
        std::vector<uint8_t> before = machine.saveState();
        try {
            problems = machine.loadState(state, format);
        } catch (const StateException& e) {
            return fail(
                tr("Load State"),
                tr("%1 cannot be loaded: %2").arg(what, QString::fromStdString(e.getReason())));
        }
        beforeLoad = std::move(before);
        window.stateLoaded();
        window.getLcd()->updateWindow(); // shown now, also while paused
    }
    // Problems do not make the load a failure. The state is in, they are shown as a warning once
    // this function's hold has ended, and the caller still gets an empty error.
    if (!problems.empty()) {
        QStringList lines;
        for (const std::string& p : problems) {
            lines << QString::fromLocal8Bit(p.c_str());
        }
        window.showWarning(tr("Load State"), lines.join(QLatin1Char('\n')));
    }
    return {};
}

QString StateMenu::undoLoad() {
    if (beforeLoad.empty()) {
        return fail(tr("Undo Load"), tr("No load to undo."));
    }
    // The state left is kept in turn: a second undo goes back to the load.
    const std::vector<uint8_t> back = beforeLoad;
    // This state came from saveState() in this run and not from a file, so there is no stored
    // version to pass as its format.
    if (const QString error =
            apply(back, Serializer::latestFormat, tr("The state before the load"));
        !error.isEmpty()) {
        return error;
    }
    window.statusBar()->showMessage(tr("Back to the moment before the last load"), messageMs);
    refresh();
    return {};
}

QString StateMenu::undoSave() {
    // Asked before the undo, because the message afterwards names the slot.
    const int n = files.undoSlot();
    if (const QString error = files.undoSave(); !error.isEmpty()) {
        return fail(tr("Undo Save"), error);
    }
    window.statusBar()->showMessage(tr("Slot %1 has what it had before the save").arg(n),
                                    messageMs);
    refresh();
    return {};
}

QString StateMenu::continueSession() {
    const QString program = programPath();
    if (program.isEmpty() || !QFileInfo::exists(files.resumePath(program))) {
        return fail(tr("Continue"), tr("No state was kept for this program."));
    }
    // Going through loadFile() applies the same checks of program and replay, and makes continuing
    // undoable with Undo Load.
    return loadFile(files.resumePath(program), tr("The state kept at closing"));
}

// Problems go to the log and not to a box, since this runs while the window closes. An empty
// result does not prove that a file was written: it is also returned with no program, with the
// setting off, for an ended program and for a debugger stop.
QString StateMenu::saveSession() {
    const QString program = programPath();
    if (program.isEmpty() || !settings.value(QLatin1String(resumeKey), true).toBool()) {
        return {};
    }
    {
        const Hold hold(window);
        if (window.getMachine().isIdle()) {
            return {}; // ended: nothing to go on with
        }
    }
    const std::optional<std::vector<uint8_t>> encoded = encode();
    if (!encoded) {
        Log::getInstance()->output(Log::LogLevel::Warning,
                                   "Warning. The state to continue from was not kept: the "
                                   "program was stopped in the debugger\n");
        return {};
    }
    const QString error = files.write(files.resumePath(program), *encoded);
    if (!error.isEmpty()) {
        Log::getInstance()->output(Log::LogLevel::Warning,
                                   "Warning. The state to continue from was not kept: %s\n",
                                   error.toLocal8Bit().constData());
    }
    return error;
}

void StateMenu::applySettings() {
    const bool on = settings.value(QLatin1String(rewindKey), true).toBool();
    // Keeps the budget between 1 and 4096 MiB: a stored 0, or text that is no number and so reads
    // as 0, becomes 1, and 10000 becomes 4096.
    const int mib = std::clamp(settings.value(QLatin1String(budgetKey), defaultBudgetMiB).toInt(),
                               1, maxBudgetMiB);
    if (rewindAction->isChecked() != on) {
        // Without the blocker setChecked would emit toggled, which writes the setting and calls
        // this function again.
        const QSignalBlocker quiet(rewindAction);
        rewindAction->setChecked(on);
    }
    // poll() uses rewindOn and the ring on the emulation thread, so both change under the hold.
    const Hold hold(window);
    rewindOn = on;
    // MiB to bytes: 64 becomes 67108864. The conversion comes before the shift because 4096 << 20
    // does not fit a 32-bit int.
    rewind.setBudget(std::size_t(mib) << 20);
    if (!on) {
        rewind.clear(); // and nothing taken from now on
    }
}

// Only starting can be refused. Letting go passes every check, so a rewind under way can be ended
// even if a replay, a debugger stop or the setting has come in between.
void StateMenu::setRewinding(bool on) {
    // Also keeps a deactivated window that was not rewinding from clearing an unrelated status
    // message.
    if (on == rewindHeld.load()) {
        return;
    }
    if (on && stoppedInDebugger()) {
        window.statusBar()->showMessage(tr(stoppedText), messageMs);
        return;
    }
    if (on && (window.isRecording() || window.isPlayingReplay())) {
        window.statusBar()->showMessage(tr("No rewind while a replay is recorded or played"),
                                        messageMs);
        return;
    }
    if (on && !rewindAction->isChecked()) {
        window.statusBar()->showMessage(tr("Rewind is off (State > Rewind)"), messageMs);
        return;
    }
    // Just a request: poll() sees it at its next turn and does the stepping, so the GUI thread
    // does not need the mutex here.
    rewindHeld = on;
    if (auto* sound = dynamic_cast<SDLSound*>(window.getMachine().getSDSound())) {
        // Letting go of Backspace during fast-forward leaves the sound muted, since fast-forward
        // wants it so too.
        sound->setMuted(on || window.isFastForward());
    }
    if (on) {
        // Shown without a time limit, until letting go clears it.
        window.statusBar()->showMessage(tr("Rewinding"));
    } else {
        window.statusBar()->clearMessage();
    }
}

// Entered and left with the mutex locked. While Backspace is held it returns Again; otherwise it
// takes a state if one is due and returns nothing.
std::optional<Runner::Poll> StateMenu::poll() {
    Taviko& machine = window.getMachine();
    if (machine.getProgramStarts() != knownStarts) {
        // Another program, or a state loaded: what the ring holds led elsewhere.
        rewind.clear();
        knownStarts = machine.getProgramStarts();
        lastCapture = machine.getSliceCount();
    }
    if (rewindHeld.load()) {
        const auto now = std::chrono::steady_clock::now();
        if (!rewinding) {
            rewinding = true;
            // The first step is due at once, so a short tap of the key goes back one state too.
            nextStep = now;
        }
        if (now >= nextStep) {
            step();
            // Counted from the present turn and not from the missed due time, so a delay is not
            // followed by a burst of steps.
            nextStep = now + stepTime;
        }
        // The GUI thread can take the mutex during the sleep, which lasts until the next step but
        // at most 10 ms: with 40 ms to go it sleeps 10, with 4 to go it sleeps 4. The lock is
        // taken back before returning because the caller counts on holding it.
        mutex.unlock();
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(nextStep - now, restPoll));
        mutex.lock();
        return Runner::Poll::Again;
    }
    if (rewinding) {
        rewinding = false;
        frame.sync(); // the time spent going back is not caught up
        // The next state is due 16 slices after the rewind ends, not at once.
        lastCapture = machine.getSliceCount();
    }
    // With the last state at slice 100 the next is due at 116; the comparison also holds when a
    // turn comes later than that. An ended program adds no states.
    if (rewindOn && !machine.isIdle() && machine.getSliceCount() >= lastCapture + captureSlices) {
        rewind.push(machine.saveState());
        lastCapture = machine.getSliceCount();
    }
    return std::nullopt;
}

// pop() takes the state out of the ring, so each step lands on an older one and the states gone
// back through are not kept.
void StateMenu::step() {
    std::optional<std::vector<uint8_t>> state = rewind.pop();
    if (!state) {
        return; // the oldest: it stays on show
    }
    Taviko& machine = window.getMachine();
    try {
        machine.loadState(*state);
    } catch (const StateException& e) {
        Log::getInstance()->output(Log::LogLevel::Warning, "Warning. Rewind stopped: %s\n",
                                   e.getReason().c_str());
        // After a failed load the ring is emptied, so further steps find nothing and return at the
        // top.
        rewind.clear();
    }
    // A load counts as a start for poll(), which would otherwise take it for another program and
    // clear the ring after one step.
    knownStarts = machine.getProgramStarts();
    lastCapture = machine.getSliceCount();
    window.stateLoaded();
    window.getLcd()->updateWindow();
    // Atomic, so rewindSteps() can be read without the event mutex.
    ++steps;
}

// Reads the slots' files anew each time, so files changed outside the program show up when the
// menu is next opened. Without a program the entries keep their plain names and are disabled.
void StateMenu::refresh() {
    const QString program = programPath();
    const QLocale locale;
    for (int n = 1; n <= StateSlots::count; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        QString text = tr("Slot %1").arg(n);
        QIcon icon;
        QString tip;
        bool loadable = false;
        if (!program.isEmpty()) {
            const StateSlots::Info info = files.info(files.slotPath(program, n));
            if (!info.present) {
                text = tr("Slot %1 \u2013 empty").arg(n);
            } else if (!info.problem.isEmpty()) {
                text = tr("Slot %1 \u2013 cannot be read").arg(n);
                tip = info.problem;
                loadable = true; // to be told why
            } else {
                text = tr("Slot %1 \u2013 %2")
                           .arg(n)
                           .arg(locale.toString(info.saved, QLocale::ShortFormat));
                icon = QIcon(QPixmap::fromImage(dotsOf(info.thumbnail)));
                loadable = true;
            }
        }
        for (QAction* a : {saveActions[i], loadActions[i]}) {
            a->setText(text);
            a->setIcon(icon);
            a->setToolTip(tip);
        }
        // Saving needs just a program: an empty or unreadable slot can be saved to.
        saveActions[i]->setEnabled(!program.isEmpty());
        loadActions[i]->setEnabled(loadable);
    }
    undoLoadAction->setEnabled(canUndoLoad());
    const int undoSlot = files.undoSlot();
    // Slot 0 stands for no save to undo, as the slots count from 1.
    undoSaveAction->setText(undoSlot == 0 ? tr("&Undo Save")
                                          : tr("&Undo Save to Slot %1").arg(undoSlot));
    undoSaveAction->setEnabled(undoSlot != 0);
    const bool kept = !program.isEmpty() && QFileInfo::exists(files.resumePath(program));
    continueAction->setEnabled(kept);
}

bool StateMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // A press with a modifier is left to the window, but a release counts with any modifier:
        // if Shift goes down while Backspace is held, the release must still end the rewind.
        if (key->key() != Qt::Key_Backspace ||
            (event->type() == QEvent::KeyPress && key->modifiers() != Qt::NoModifier)) {
            return false;
        }
        // Holding a key sends repeated presses and releases. They are swallowed without effect, or
        // the rewind would stop and start at each repeat.
        if (!key->isAutoRepeat()) {
            setRewinding(event->type() == QEvent::KeyPress);
        }
        return true;
    }
    case QEvent::WindowDeactivate:
        setRewinding(false); // its release goes elsewhere
        return false;
    case QEvent::Close:
        // The filter sees the event before the window does, so the state is kept while the program
        // is still there; returning false lets the closing go on.
        saveSession();
        return false;
    default:
        return false;
    }
}

void StateMenu::programLoaded(const QString& path) {
    // Reloading the same program keeps its undo state.
    if (path != lastProgram) {
        beforeLoad.clear(); // a state of the program before
        lastProgram = path;
    }
    refresh();
    // Offered once a session: a reload is no new start.
    if (offered.contains(path) || !settings.value(QLatin1String(resumeKey), true).toBool()) {
        return;
    }
    // Marked before looking for the file, so a program without a kept state is not asked about
    // later in the session either. With the setting off it is not marked, and can still be offered
    // once that is on.
    offered.insert(path);
    const QString kept = files.resumePath(programPath());
    const StateSlots::Info info = files.info(kept);
    if (!info.present || !info.problem.isEmpty()) {
        return;
    }
    auto* box = new QMessageBox(
        QMessageBox::Question, tr("Continue"),
        tr("Continue %1 where you left off (%2)?")
            .arg(QFileInfo(path).fileName(), QLocale().toString(info.saved, QLocale::ShortFormat)),
        QMessageBox::NoButton, &window);
    box->setObjectName(QStringLiteral("Continue"));
    // The box does not block: the program runs on behind it, and another may be opened before a
    // button is clicked, hence the path check in the handler. The box deletes itself when closed.
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (!info.thumbnail.isNull()) {
        box->setIconPixmap(QPixmap::fromImage(info.thumbnail));
    }
    QPushButton* yes = box->addButton(tr("Continue"), QMessageBox::AcceptRole);
    box->addButton(tr("Start Afresh"), QMessageBox::RejectRole);
    connect(box, &QMessageBox::buttonClicked, this, [this, yes, path](QAbstractButton* b) {
        // Only for the program it was offered for.
        if (b == yes && window.getProgramPath() == path) {
            continueSession();
        }
    });
    box->show();
}

void StateMenu::saveAs() {
    const QString program = programPath();
    if (program.isEmpty()) {
        fail(tr("Save State"), tr("Open a program first."));
        return;
    }
    // Suggests the program's own folder and name with the ending replaced: /p/game.v2.bin gives
    // /p/game.v2.vst, as completeBaseName drops just the last suffix.
    const QString path = QFileDialog::getSaveFileName(&window, tr("Save State"),
                                                      QFileInfo(program).path() + QLatin1Char('/') +
                                                          QFileInfo(program).completeBaseName() +
                                                          QStringLiteral(".vst"),
                                                      tr("Velmo states (*.vst)"));
    if (!path.isEmpty()) {
        saveFile(path);
    }
}

void StateMenu::loadFrom() {
    const QString program = programPath();
    const QString path = QFileDialog::getOpenFileName(
        &window, tr("Load State"), program.isEmpty() ? QString() : QFileInfo(program).path(),
        tr("Velmo states (*.vst);;All files (*)"));
    // The path is empty when the dialog is cancelled. The dialog also opens with no program
    // running; loadFile() then names the program to open first.
    if (!path.isEmpty()) {
        loadFile(path);
    }
}
