/*
 * Runs the main window around an emulated machine whose loop runs on a thread of its own. GUI
 * requests take the event mutex through a counted lock, change the machine or a flag, and usually
 * raise eventFlag; the emulation thread meets them in poll(), between slices. In the other
 * direction poll() publishes the slice count, state, replay state and last fault, which the title
 * and status bar read without that mutex, while load results and a GIF's end arrive as queued
 * calls. Opening a program goes from openPath(), which checks and asks, to load(), which the
 * machine calls back, and from there to the GUI thread, which records the path, watches the file
 * and renews the menus.
 */
#include "host/qt/qtetaviko.h"

#include "base/throwable.h"
#include "directory/unixdirectory.h"
#include "host/common/eventmutex.h"
#include "host/common/hostfindfiles.h"
#include "host/common/replaysession.h"
#include "host/common/runner.h"
#include "host/common/sdlsound.h"
#include "host/qt/debugcontrol.h"
#include "host/qt/debugwindow.h"
#include "host/qt/elidedlabel.h"
#include "host/qt/gamecontrollers.h"
#include "host/qt/helptexts.h"
#include "host/qt/keymapdialog.h"
#include "host/qt/loadcheck.h"
#include "host/qt/logwindow.h"
#include "host/qt/preferences.h"
#include "host/qt/qtefiledialog.h"
#include "host/qt/qteframe.h"
#include "host/qt/qtelcd.h"
#include "host/qt/recentfiles.h"
#include "host/qt/shortcutsdialog.h"
#include "host/qt/statemenu.h"
#include "host/qt/virtualscreen.h"
#include "input/keybuffer.h"
#include "lcd/cmlcd.h"
#include "lcd/cmlcdpix.h"
#include "lcd/lcdimage.h"
#include "log/log.h"
#include "option/option.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace {

// The idle machine and the paused one look in this often.
constexpr auto restPoll = std::chrono::milliseconds(20);

// Names in the desktop's settings: a value stored under one of them is found again at the next
// start only while the name stays the same.
const QString zoomKey = QStringLiteral("view/zoom");
const QString reloadOnChangeKey = QStringLiteral("emulation/reloadOnChange");
const QString speedKey = QStringLiteral("emulation/speed");
// The speed is sampled four times a second, but its label is renewed by updateStatus(), which a
// timer calls once a second.
constexpr int speedSampleMs = 250;
// An assembler writes its output in steps: the reload waits until the file is quiet.
constexpr int changeSettleMs = 300;

// 0 is the value for running unthrottled, and 100 gives "100 %". Both the speed menu and the
// status bar use these names.
QString speedName(int percent) {
    return percent == 0 ? QObject::tr("As fast as possible") : QStringLiteral("%1 %").arg(percent);
}

} // namespace

// The palette's icons live in the library's resources, which a static library must load.
static void loadResources() {
    // Q_INIT_RESOURCE must not be used inside a namespace, which is why this function stands
    // outside the unnamed one.
    Q_INIT_RESOURCE(velmo);
}

// The GUI thread's hold on the event mutex for one request.
class QTETaviko::GuiLock {
public:
    // Holds may be nested on the GUI thread, since lockForGui() counts them: openFile() keeps one
    // for the whole dialog while openPath() takes another inside it. The destructor gives the hold
    // back on early returns too.
    explicit GuiLock(QTETaviko& w) : w(w) { w.lockForGui(); }
    ~GuiLock() { w.unlockForGui(); }
    GuiLock(const GuiLock&) = delete;
    GuiLock& operator=(const GuiLock&) = delete;

private:
    QTETaviko& w;
};

// The replay session is built from *machine, so machine has to be initialised first. The rest of
// the body depends on its order as well: menus before the shortcuts that are read from them, the
// display before the zoom, and the labels before the first updateStatus().
QTETaviko::QTETaviko(QTEFrame* frame, UnixDirectory* localDirectory, const Option& option,
                     MarloIni* marloIni, const FtFontSet& fonts, EventMutex& eventmutex,
                     QSettings& settings)
    : QMainWindow(nullptr), machine(std::make_unique<Taviko>(localDirectory, option, marloIni)),
      qteFrame(frame), eventmutex(eventmutex), settings(settings),
      recentFiles(std::make_unique<RecentFiles>(settings)),
      replaySession(std::make_unique<ReplaySession>(*machine)) {
    // Must come before the window icon and the palette, which name their pictures by resource
    // path.
    loadResources();
    keyMap.load(settings);
    controllerMap.load(settings);
    // From the start, so that it has every line.
    logWindow = new LogWindow(this, {Log::getInstance(), &machine->getLog()});
    machine->setupLog();
    // Without a local directory the machine gets no search function for host files.
    if (localDirectory != nullptr) {
        machine->setFindFiles(hostFindFiles(*localDirectory));
    }
    // Carrying out a load goes through this window, so that load() can wrap the machine's own
    // loading with the check, the cleared display and the report to the GUI thread.
    machine->setLoader([this](const char* filename) { load(filename); });
    debugControl = std::make_unique<DebugControl>(
        *machine, eventmutex, settings,
        [this](const std::function<void()>& f) {
            const GuiLock hold(*this);
            f();
        },
        [this] { qteFrame->sync(); }); // a stop is not caught up
    loadCheck =
        std::make_unique<LoadCheck>(option.get_root_directory(), [this](const std::string& p) {
            const GuiLock hold(*this);
            std::string exf;
            machine->getExecutableFile(p.c_str(), exf);
            return exf;
        });
    watcher = new QFileSystemWatcher(this);
    // changeTimer is made a few lines below; that works because the function reads the member when
    // the signal comes, and no path is watched yet.
    connect(watcher, &QFileSystemWatcher::fileChanged, this, [this] { changeTimer->start(); });
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this] { changeTimer->start(); });
    changeTimer = new QTimer(this);
    // start() on a running timer begins the wait anew. Changes at 0, 100 and 200 ms therefore lead
    // to one check at 500 ms, not to three reloads.
    changeTimer->setSingleShot(true);
    changeTimer->setInterval(changeSettleMs);
    connect(changeTimer, &QTimer::timeout, this, &QTETaviko::programFileChanged);
    setObjectName(QStringLiteral("Velmo"));
    setWindowTitle(QStringLiteral("Velmo"));
    setWindowIcon(QIcon(QStringLiteral(":/palette/enter.svg")));
    // The window itself takes the keyboard focus, since keyPressEvent() and keyReleaseEvent() turn
    // the keys into device buttons.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // With sound turned off the pointer stays null, so code that uses it later has to test it
    // first.
    if (machine->getOption().get_enable_sound()) {
        // Opened with the first block; with no audio device a warning, then silence.
        sound = std::make_unique<SDLSound>();
        machine->setSDSound(sound.get());
        applyVolume();
    }
    // Off in the desktop's settings for a machine whose controllers should be left alone.
    controllers = std::make_unique<GameControllers>(
        nullptr, settings.value(QStringLiteral("controller/enabled"), true).toBool());
    // A failure to set up the controllers is logged and the program goes on without them.
    if (!controllers->problem().isEmpty()) {
        Log::getInstance()->output(Log::LogLevel::Warning, "Warning. No game controllers: %s\n",
                                   controllers->problem().toUtf8().constData());
    }
    connect(controllers.get(), &GameControllers::button, this, &QTETaviko::controllerButton);
    for (const auto& event :
         {std::pair{&GameControllers::connected, "Game controller connected: %s\n"},
          std::pair{&GameControllers::disconnected, "Game controller removed: %s\n"}}) {
        // A variable of its own: clang 14 cannot capture a structured binding.
        const char* what = event.second;
        connect(controllers.get(), event.first, this, [this, what](const QString& name) {
            const GuiLock hold(*this); // the log is written under the event mutex
            Log::getInstance()->output(Log::LogLevel::Info, what, name.toUtf8().constData());
        });
    }
    // A stop shows where it is; the window is opened for it.
    connect(debugControl.get(), &DebugControl::stoppedAt, this, &QTETaviko::showDebugger);
    connect(debugControl.get(), &DebugControl::stoppedAt, this, &QTETaviko::updateStatus);
    connect(debugControl.get(), &DebugControl::runningAgain, this, &QTETaviko::updateStatus);
    buildMenus();
    stateMenu = std::make_unique<StateMenu>(*this, *frame, eventmutex, settings);
    // The menu bar is read once here, so an entry meant to have a changeable shortcut must be in a
    // menu before this call.
    registerShortcuts();
    buildPalette();
    qteLcd = new QTELcd(machine->getCMLcd(), fonts, this);
    setCentralWidget(qteLcd);
    machine->setSDLcd(qteLcd);
    // The state and a fault share the bar's room in a box of their own: the bar lays itself
    // out again only when its height changes.
    auto* shared = new QWidget(this);
    // Ignored lets the box take the width that is left without its texts asking for more, so a
    // long program name or fault does not widen the window.
    shared->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* sharedLayout = new QHBoxLayout(shared);
    sharedLayout->setContentsMargins(0, 0, 0, 0);
    statusLabel = new ElidedLabel(Qt::ElideMiddle, shared);
    statusLabel->setObjectName(QStringLiteral("status"));
    sharedLayout->addWidget(statusLabel, 1);
    // As wide as the bar allows: a fault must be readable.
    faultLabel = new ElidedLabel(Qt::ElideMiddle, shared);
    faultLabel->setObjectName(QStringLiteral("fault"));
    // layoutStatus() sets this width; the layout is not to stretch or shrink it.
    faultLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    faultLabel->hide();
    sharedLayout->addWidget(faultLabel);
    statusBar()->addWidget(shared, 1);
    speedLabel = new QLabel(this);
    speedLabel->setToolTip(tr("Measured speed, and the setting of Emulation > Speed"));
    problemLabel = new QLabel(this);
    problemLabel->setObjectName(QStringLiteral("problem"));
    problemLabel->hide();
    statusBar()->addWidget(problemLabel);
    gifLabel = new QLabel(this);
    gifLabel->setObjectName(QStringLiteral("gifRecording"));
    gifLabel->setStyleSheet(QStringLiteral("color: #c00000"));
    gifLabel->hide();
    statusBar()->addPermanentWidget(gifLabel);
    for (QLabel* link : std::initializer_list<QLabel*>{problemLabel, faultLabel}) {
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(link, &QLabel::linkActivated, this, &QTETaviko::showLog);
    }
    statusBar()->addPermanentWidget(speedLabel);
    statusBar()->setSizeGripEnabled(false);
    // The zoom of the last run; the window can be made larger or smaller from there.
    qteLcd->setZoom(settings.value(zoomKey, machine->getCMLcd()->getExpansion()).toInt());
    // The menu marks the factor on show, not the one asked for. The widget may have less room at a
    // later moment, so the mark is checked again after painted frames.
    checkZoom();
    connect(qteLcd, &QTELcd::framePainted, this, &QTETaviko::checkZoom);
    statusTimer = new QTimer(this);
    connect(statusTimer, &QTimer::timeout, this, &QTETaviko::updateStatus);
    statusTimer->start(1000);
    speedTimer = new QTimer(this);
    connect(speedTimer, &QTimer::timeout, this, &QTETaviko::sampleSpeed);
    speedTimer->start(speedSampleMs);
    // The speed of the last run.
    const int speed = settings.value(speedKey, 100).toInt();
    // A stored speed that is not one of the menu's is ignored, and the frame keeps the pace it was
    // created with.
    if (std::find(std::begin(speeds), std::end(speeds), speed) != std::end(speeds)) {
        setSpeed(speed);
    }
    updateStatus();
    setFocus();
}

// The emulation thread must have returned from thread_func() by now: it uses the machine and the
// frame through this window, and no lock is taken here.
QTETaviko::~QTETaviko() {
    controllers.reset(); // its last events must not reach a window half gone
    logWindow->detach(); // the machine's log goes before the window
    // Members are destroyed before the child widgets, and among themselves in reverse order of
    // declaration. Taking the sound and display away from the machine first keeps its own end from
    // depending on which of them goes earlier.
    machine->setSDSound(nullptr);
    machine->setSDLcd(nullptr);
}

// The texts and shortcuts set here are the defaults. registerShortcuts() reads both afterwards,
// and an entry's text becomes part of the name its shortcut is stored under unless the entry has
// an object name.
void QTETaviko::buildMenus() {
    fileMenu = menuBar()->addMenu(tr("&File"));
    openAction = fileMenu->addAction(tr("&Open..."), this, &QTETaviko::openFile);
    openAction->setShortcut(QKeySequence::Open);
    recentMenu = fileMenu->addMenu(tr("Open &Recent"));
    rebuildRecentMenu();
    fileMenu->addSeparator();
    QAction* quit = fileMenu->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The emulation stops while the menu is open and catches up afterwards.
    connect(fileMenu, &QMenu::aboutToShow, this, &QTETaviko::pauseEmulate);
    // The two signals must stay paired: the first takes the event mutex and this one gives it
    // back. With one of them missing, the lock count would no longer return to zero.
    connect(fileMenu, &QMenu::aboutToHide, this, &QTETaviko::resumeEmulate);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    QAction* prefs = edit->addAction(tr("&Preferences..."), this, &QTETaviko::showPreferences);
    prefs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    prefs->setMenuRole(QAction::PreferencesRole);
    QAction* deviceKeys = edit->addAction(tr("Device &Keys..."), this, &QTETaviko::showKeyMap);
    deviceKeys->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    edit->addAction(tr("&Shortcuts..."), this, &QTETaviko::showShortcuts)
        ->setObjectName(QStringLiteral("shortcuts"));

    QMenu* emulation = menuBar()->addMenu(tr("&Emulation"));
    pauseAction = emulation->addAction(tr("&Pause"));
    pauseAction->setCheckable(true);
    pauseAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(pauseAction, &QAction::toggled, this, &QTETaviko::setPaused);
    QAction* advance = emulation->addAction(tr("&Frame Advance"), this, &QTETaviko::advanceFrame);
    advance->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    advance->setToolTip(tr("While paused: one 1/64 s of the device"));
    QAction* reload = emulation->addAction(tr("&Reload"), this, &QTETaviko::reloadProgram);
    reload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    reload->setToolTip(tr("Read the program's file again and start it"));
    QAction* restart = emulation->addAction(tr("Re&start"), this, &QTETaviko::restartProgram);
    restart->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    restart->setToolTip(tr("Start the program again from its entry, over the memory it left"));
    reloadOnChangeAction = emulation->addAction(tr("Reload When the File &Changes"));
    reloadOnChangeAction->setCheckable(true);
    reloadOnChangeAction->setChecked(settings.value(reloadOnChangeKey, true).toBool());
    // Connected after the initial setChecked(), so that reading the setting does not at once write
    // it back through setReloadOnChange().
    connect(reloadOnChangeAction, &QAction::toggled, this, &QTETaviko::setReloadOnChange);
    emulation->addSeparator();
    recordAction = emulation->addAction(tr("Record &input..."), this, &QTETaviko::recordInput);
    recordAction->setObjectName(QStringLiteral("recordInput"));
    emulation->addAction(tr("Play re&play..."), this, &QTETaviko::playReplayFile);
    emulation->addSeparator();
    QMenu* speedMenu = emulation->addMenu(tr("&Speed"));
    speedGroup = new QActionGroup(this);
    int n = 1;
    for (const int percent : speeds) {
        QAction* a = speedMenu->addAction(speedName(percent));
        a->setCheckable(true);
        a->setChecked(percent == 100);
        a->setData(percent);
        // n starts at 1, so the first speed gets Alt+1 and the second Alt+2. A tenth speed would
        // run past the digit keys.
        a->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_0 + n++)));
        speedGroup->addAction(a);
        // triggered comes from a choice in the menu and not from setChecked(), so setSpeed() can
        // renew the marks without being called again.
        connect(a, &QAction::triggered, this, [this, percent] { setSpeed(percent); });
    }

    QMenu* view = menuBar()->addMenu(tr("&View"));
    QMenu* zoom = view->addMenu(tr("&Zoom"));
    zoomGroup = new QActionGroup(this);
    for (int e = 1; e <= CMLcd::maxExpansion; ++e) {
        QAction* a = zoom->addAction(QStringLiteral("%1\u00d7").arg(e));
        a->setCheckable(true);
        a->setData(e);
        // Factor 1 gets Ctrl+1, factor 2 Ctrl+2, and so on; the digits last up to a factor of 9.
        a->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + e)));
        zoomGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, e] { setZoom(e); });
    }
    fullScreenAction = view->addAction(tr("&Full Screen"));
    fullScreenAction->setCheckable(true);
    fullScreenAction->setShortcut(QKeySequence(Qt::Key_F11));
    connect(fullScreenAction, &QAction::toggled, this, &QTETaviko::setFullScreen);
    view->addAction(tr("&Virtual Screen"), this, &QTETaviko::showVirtualScreen);
    QAction* log = view->addAction(tr("&Log"), this, &QTETaviko::showLog);
    log->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    view->addSeparator();
    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    QAction* debug = tools->addAction(tr("&Debug..."), this, &QTETaviko::showDebugger);
    debug->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* keys = help->addAction(tr("&Keys"), this, &QTETaviko::showKeys);
    keys->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H)); // F1 to F9 load the states
    help->addAction(tr("&About Velmo"), this, &QTETaviko::showAbout);

    QAction* shot = view->addAction(tr("&Screenshot..."), this, [this] { takeScreenshot(); });
    shot->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    view->addAction(tr("Screenshot of the &Dots..."), this,
                    [this] { takeScreenshot(Capture::Dots); });
    view->addAction(tr("Screenshot of the Virtual Screen..."), this,
                    [this] { takeScreenshot(Capture::VirtualScreen); });
    QAction* copy = view->addAction(tr("&Copy Screen"), this, &QTETaviko::copyScreenshot);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    gifAction = view->addAction(tr("Record &GIF..."), this, &QTETaviko::recordGif);
    gifAction->setObjectName(QStringLiteral("recordGif"));
    gifAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
}

// Walks the finished menus once and enters each command with its default shortcut, then lays the
// stored shortcuts over the defaults and gives the result to the actions. Calling it a second time
// would append the same actions again.
void QTETaviko::registerShortcuts() {
    QString letters;
    for (QAction* menu : menuBar()->actions()) {
        const QString text = menu->text();
        // Collects the letter after the ampersand, F for "&File". The second test keeps an
        // ampersand at the very end from reading past the text.
        if (const qsizetype amp = text.indexOf(QLatin1Char('&'));
            amp >= 0 && amp + 1 < text.size()) {
            letters += text[amp + 1];
        }
    }
    shortcuts = ShortcutMap(letters);
    // Makes a plain title from a menu text: "&Open..." becomes "Open".
    const auto clean = [](QString text) {
        return text.remove(QLatin1Char('&')).remove(QStringLiteral("...")).trimmed();
    };
    std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
        for (QAction* a : menu->actions()) {
            // The recent files are left out because rebuildRecentMenu() clears that menu, which
            // deletes its actions; pointers kept in shortcutActions would then dangle.
            if (a->isSeparator() || a == recentMenu->menuAction()) {
                continue;
            }
            // The path grows with the depth: "File > Open" for an entry of a menu, "Emulation >
            // Speed > 100 %" for one of a submenu.
            const QString title = path + QStringLiteral(" > ") + clean(a->text());
            if (a->menu() != nullptr) {
                walk(a->menu(), title);
                continue;
            }
            // The entries whose text changes have names of their own.
            const QString id = a->objectName().isEmpty() ? title : a->objectName();
            // The map's entries and shortcutActions are filled side by side, because
            // setShortcutMap() pairs them by index. An entry added to one and not the other would
            // shift the shortcuts of those after it.
            shortcuts.add(id, title, a->shortcut());
            shortcutActions.push_back(a);
        }
    };
    for (QAction* menu : menuBar()->actions()) {
        if (menu->menu() != nullptr) {
            walk(menu->menu(), clean(menu->text()));
        }
    }
    shortcuts.load(settings);
    setShortcutMap(shortcuts);
}

// Saves before it changes the actions, and relies on the map having its entries in the order
// registerShortcuts() made them. A map from the dialog must therefore keep that order and number.
void QTETaviko::setShortcutMap(const ShortcutMap& map) {
    shortcuts = map;
    shortcuts.save(settings);
    for (size_t i = 0; i < shortcutActions.size(); ++i) {
        shortcutActions[i]->setShortcut(shortcuts.entries()[i].keys);
    }
}

void QTETaviko::showShortcuts() {
    ShortcutsDialog dialog(shortcuts, this);
    if (dialog.exec() == QDialog::Accepted) {
        setShortcutMap(dialog.shortcutMap());
    }
}

// Makes the actions in one order and adds them to the tool bar in another. The two lists are
// joined by name, so a name in the second list without a button in the first is left out silently.
void QTETaviko::buildPalette() {
    struct Button {
        const char* name;
        void (QTETaviko::*slot)();
    };
    // Made in this order; shown in the tool bar's order below.
    static const Button buttons[] = {
        {"enter", &QTETaviko::pushPaletteEnter}, {"el", &QTETaviko::pushPaletteEl},
        {"menu", &QTETaviko::pushPaletteMenu},   {"filer", &QTETaviko::pushPaletteFiler},
        {"up", &QTETaviko::pushPaletteUp},       {"right", &QTETaviko::pushPaletteRight},
        {"left", &QTETaviko::pushPaletteLeft},   {"down", &QTETaviko::pushPaletteDown},
    };
    static const char* const shown[] = {"enter", "menu",  "up", "down",
                                        "left",  "right", "el", "filer"};
    palette = new QToolBar(QStringLiteral("Palette"), this);
    palette->setObjectName(QStringLiteral("Palette"));
    palette->setIconSize(QSize(24, 24));
    palette->setMovable(false);
    // A click on the tool bar must leave the keyboard focus where it is, or the device would get
    // no more keys after it.
    palette->setFocusPolicy(Qt::NoFocus);
    std::vector<QAction*> actions;
    for (const Button& b : buttons) {
        const QString name = QString::fromLatin1(b.name);
        QAction* a = new QAction(QIcon(QStringLiteral(":/palette/%1.svg").arg(name)), name, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, b.slot);
        actions.push_back(a);
    }
    for (const char* name : shown) {
        for (QAction* a : actions) {
            if (a->objectName() == QLatin1String(name)) {
                palette->addAction(a);
            }
        }
    }
    addToolBar(Qt::BottomToolBarArea, palette);
}

// Makes the menu anew from the stored list. The entry shows the bare file name, so two files of
// the same name in different folders differ in their tool tips.
void QTETaviko::rebuildRecentMenu() {
    recentMenu->clear();
    const QStringList files = recentFiles->list();
    for (const QString& path : files) {
        QAction* a = recentMenu->addAction(QFileInfo(path).fileName());
        a->setToolTip(path);
        a->setData(path);
        // The path is captured by value because the list goes out of scope here and a successful
        // load rebuilds the menu, deleting this very action.
        connect(a, &QAction::triggered, this, [this, path] { openPath(path); });
    }
    recentMenu->addSeparator();
    QAction* clear = recentMenu->addAction(tr("Clear"), this, [this] {
        recentFiles->clear();
        rebuildRecentMenu();
    });
    clear->setEnabled(!files.isEmpty());
    recentMenu->setEnabled(true);
}

// The body of the emulation thread: it returns when the run ends, which closeEvent() brings about
// with requestDestroy(). The window has to stay alive until then. The runner shares the event
// mutex, and poll() is entered with it held.
void QTETaviko::thread_func(QTETaviko* window) {
    Runner(
        *window->machine, *window->qteFrame, [window] { return window->poll(); },
        &window->eventmutex)
        .run();
    if (window->sound) {
        SDLSound::endThread(); // the sound blocks were written on this thread
    }
}

// Only the outermost hold locks the mutex. In openFile() the count goes to 1, the openPath()
// inside takes it to 2 and back to 1, and the mutex stays locked until the dialog is done. The
// count is changed outside the mutex, so these two functions are for the GUI thread alone.
void QTETaviko::lockForGui() {
    if (guiDepth++ == 0) {
        eventmutex.lock();
    }
}

// Must match one lockForGui(); the mutex is given up when the count is back at zero.
void QTETaviko::unlockForGui() {
    if (--guiDepth == 0) {
        eventmutex.unlock();
    }
}

// The way into the device for keys, palette and controllers alike. The codes of one call are
// posted under one hold, so the emulation cannot run a slice between them. They are handed to the
// replay session too, which has to know the input in order to record it.
void QTETaviko::postKeys(std::initializer_list<unsigned short> codes) {
    const GuiLock hold(*this);
    if (replaySession->isPlaying()) {
        return; // the replay's input only
    }
    for (const unsigned short code : codes) {
        machine->postKey(code); // a full buffer refuses with its own warning
        replaySession->noteKey(code);
    }
}

// Returns an empty text on success. The program is loaded again, so the recording begins at its
// start and not somewhere in its run. The session is asked first: when it refuses, the path, the
// menu text and the running program are left as they were.
QString QTETaviko::startRecording(const QString& path) {
    if (programPath.isEmpty()) {
        return tr("Open a program first: a recording starts with it.");
    }
    const GuiLock hold(*this);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const std::string error = replaySession->startRecording(programPath.toLocal8Bit().toStdString(),
                                                            machine->getOption(), local);
    if (!error.empty()) {
        return QString::fromLocal8Bit(error.c_str());
    }
    recordPath = path;
    machine->requestNewLoad(programPath.toLocal8Bit().constData());
    eventFlag = 1;
    debugControl->passUntilRestart();
    recordAction->setText(tr("Stop recording"));
    return {};
}

// Ends the recording and writes the file. The path and the menu text are reset even when writing
// fails, so the returned text is the one sign of the failure.
QString QTETaviko::stopRecording() {
    std::string error;
    {
        const GuiLock hold(*this);
        error = replaySession->stopRecording(recordPath.toLocal8Bit().toStdString());
        // Published here as well as in poll(), so that the updateStatus() below already shows the
        // recording as ended.
        publishedReplay.store(static_cast<int>(replaySession->getState()));
    }
    recordPath.clear();
    recordAction->setText(tr("Record &input..."));
    updateStatus();
    return QString::fromLocal8Bit(error.c_str());
}

// Reads the file before taking the lock, so the emulation does not wait for the disk. An empty
// result means that the load was asked for; the replay's program is then loaded from the path the
// replay names. force is handed to the session, for the case that its first answer was a refusal.
QString QTETaviko::playReplay(const QString& path, bool force) {
    Replay replay;
    std::string error;
    if (!replay.read(path.toLocal8Bit().toStdString(), &error)) {
        return QString::fromLocal8Bit(error.c_str());
    }
    const GuiLock hold(*this);
    error = replaySession->startPlaying(replay, force);
    if (!error.empty()) {
        return QString::fromLocal8Bit(error.c_str());
    }
    machine->requestNewLoad(replay.program.c_str());
    eventFlag = 1;
    debugControl->passUntilRestart();
    return {};
}

// Reads the published state and so needs no lock; it may lag behind the session until the next
// poll().
bool QTETaviko::isRecording() const {
    return publishedReplay.load() == static_cast<int>(ReplaySession::State::Recording);
}

bool QTETaviko::isPlayingReplay() const {
    return publishedReplay.load() == static_cast<int>(ReplaySession::State::Playing);
}

void QTETaviko::recordInput() {
    // recordPath tells whether this window started a recording. It is set at once, while the
    // published state follows at a poll, so a quick second choice of the entry stops the recording
    // and does not ask for another file.
    if (!recordPath.isEmpty()) {
        if (const QString error = stopRecording(); !error.isEmpty()) {
            QMessageBox::warning(this, tr("Record input"), error);
        }
        return;
    }
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Record input"), QFileInfo(programPath).path() + QStringLiteral("/velmo.replay"),
        tr("Replays (*.replay)"));
    if (path.isEmpty()) {
        return;
    }
    if (const QString error = startRecording(path); !error.isEmpty()) {
        QMessageBox::warning(this, tr("Record input"), error);
    }
}

// A scale of 0 stands for the window's zoom. An empty result means that the recording runs; on an
// error no frame tap is installed and the menu text stays.
QString QTETaviko::startGif(const QString& path, int scale) {
    if (isRecordingGif()) {
        return tr("A GIF is being recorded already.");
    }
    std::string error;
    {
        const GuiLock hold(*this);
        gifRecorder = GifRecorder::open(path.toLocal8Bit().toStdString(),
                                        scale == 0 ? qteLcd->getZoom() : scale, gifLimits,
                                        LcdImage::fromCMLcd(*machine->getCMLcd()), &error);
        if (!gifRecorder) {
            return QString::fromLocal8Bit(error.c_str());
        }
        // Both are reset before the tap is set, since the tap reads and writes them on the
        // emulation thread as soon as the lock is given up.
        gifStopAsked = false;
        gifUpdates = 0;
        // Every frame update from now on, on the emulation thread.
        qteLcd->setFrameTap([this](const LcdImage& levels, bool changed) {
            // The recorder may end by itself, at a limit for example. The tap runs on the
            // emulation thread and must not touch widgets, so it queues gifStopped() for the GUI
            // thread, and the flag sees to it that this happens once, although frames go on
            // arriving until the tap is removed.
            if (gifRecorder->frame(levels, changed) != GifRecorder::Status::Recording &&
                !gifStopAsked) {
                gifStopAsked = true;
                QMetaObject::invokeMethod(this, &QTETaviko::gifStopped, Qt::QueuedConnection);
            }
            // Copied to an atomic so that updateStatus() can show the time without waiting for the
            // event mutex.
            gifUpdates.store(gifRecorder->updates(), std::memory_order_relaxed);
        });
    }
    gifPath = path;
    gifAction->setText(tr("Stop &GIF Recording"));
    updateStatus();
    return {};
}

// Without a recording it does nothing and returns an empty text, so closeEvent() can call it
// unasked.
QString QTETaviko::stopGif() {
    if (!isRecordingGif()) {
        return {};
    }
    std::string error;
    {
        const GuiLock hold(*this);
        // The tap goes first, under the same hold: it dereferences gifRecorder, which is emptied
        // two steps further down.
        qteLcd->setFrameTap({});
        error = gifRecorder->finish();
        gifRecorder.reset();
    }
    gifPath.clear();
    gifAction->setText(tr("Record &GIF..."));
    updateStatus();
    return QString::fromLocal8Bit(error.c_str());
}

void QTETaviko::gifStopped() {
    // The call was queued, so the user may have stopped the recording in the meantime.
    if (!isRecordingGif()) {
        return;
    }
    QString why;
    {
        const GuiLock hold(*this);
        // The reason has to be fetched before stopGif(), which destroys the recorder; the path is
        // copied for the same reason, as stopGif() clears gifPath.
        why = QString::fromStdString(gifRecorder->problem());
    }
    const QString path = gifPath;
    const QString error = stopGif();
    showWarning(tr("GIF Recording"),
                error.isEmpty() ? tr("%1: the recording stopped. The GIF is in %2.").arg(why, path)
                                : error);
}

// One menu entry starts and stops. Cancelling either the scale or the file dialog leaves
// everything as it was.
void QTETaviko::recordGif() {
    if (isRecordingGif()) {
        if (const QString error = stopGif(); !error.isEmpty()) {
            QMessageBox::warning(this, tr("Record GIF"), error);
        }
        return;
    }
    bool ok = false;
    const int scale = QInputDialog::getInt(this, tr("Record GIF"),
                                           tr("Pixels per dot of the 102 \u00d7 64 display:"),
                                           getZoom(), 1, GifRecorder::maxScale, 1, &ok);
    if (!ok) {
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Record GIF"), folder + QStringLiteral("/velmo.gif"), tr("GIF images (*.gif)"));
    if (path.isEmpty()) {
        return;
    }
    if (const QString error = startGif(path, scale); !error.isEmpty()) {
        QMessageBox::warning(this, tr("Record GIF"), error);
    }
}

void QTETaviko::playReplayFile() {
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Play replay"), QString(), tr("Replays (*.replay)"));
    if (path.isEmpty()) {
        return;
    }
    QString error = playReplay(path);
    // The question depends on these words in the session's message. If that wording changes, or is
    // translated, the refusal is shown as a plain warning and the replay can no longer be forced
    // from here.
    if (error.contains(QStringLiteral("is not the one")) &&
        QMessageBox::question(this, tr("Play replay"), error + tr(". Play it anyway?")) ==
            QMessageBox::Yes) {
        error = playReplay(path, true);
    }
    if (!error.isEmpty()) {
        QMessageBox::warning(this, tr("Play replay"), error);
    }
}

// Tab is the fast-forward while it is held; the other keys go through the key map, and what the
// map does not know is left to Qt.
void QTETaviko::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::NoModifier) {
        // Repeats of a held Tab are swallowed. Device buttons are not filtered like this: a
        // repeated press is posted again.
        if (!e->isAutoRepeat()) {
            setFastForward(true);
        }
        e->accept();
        return;
    }
    if (const unsigned short bit = keyMap.buttonFor(e->key(), e->nativeScanCode());
        bit != 0 && (e->modifiers() & ~Qt::KeypadModifier) == 0) {
        postKeys({static_cast<unsigned short>(KeyBuffer::pressed | bit)});
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

// Modifiers are not looked at here, unlike in the press. If Shift goes down while a button is
// held, the release must still reach the device, or the button would stay pressed.
void QTETaviko::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Tab) {
        if (!e->isAutoRepeat()) {
            setFastForward(false);
        }
        e->accept();
        return;
    }
    if (const unsigned short bit = keyMap.buttonFor(e->key(), e->nativeScanCode()); bit != 0) {
        postKeys({static_cast<unsigned short>(KeyBuffer::released | bit)});
        e->accept();
        return;
    }
    QMainWindow::keyReleaseEvent(e);
}

// A click has no length, so press and release are posted together in one call.
void QTETaviko::pushButton(const char* name) {
    const unsigned short bit = KeyBuffer::buttonBit(name);
    postKeys({static_cast<unsigned short>(KeyBuffer::pressed | bit),
              static_cast<unsigned short>(KeyBuffer::released | bit)});
}

// The palette's slots take no argument, which lets buildPalette() list them as plain member
// pointers in its table.
void QTETaviko::pushPaletteEnter() {
    pushButton("enter");
}
void QTETaviko::pushPaletteEl() {
    pushButton("el");
}
void QTETaviko::pushPaletteMenu() {
    pushButton("menu");
}
void QTETaviko::pushPaletteFiler() {
    pushButton("filer");
}
void QTETaviko::pushPaletteUp() {
    pushButton("up");
}
void QTETaviko::pushPaletteDown() {
    pushButton("down");
}
void QTETaviko::pushPaletteRight() {
    pushButton("right");
}
void QTETaviko::pushPaletteLeft() {
    pushButton("left");
}

// Stops the emulation by keeping the event mutex beyond the end of the function. It must be
// followed by one resumeEmulate(); requests made in between nest inside this hold.
void QTETaviko::pauseEmulate() {
    lockForGui();
}

void QTETaviko::resumeEmulate() {
    unlockForGui();
    resetSpeedSamples(); // the catch-up that follows is not the speed
}

// Sets the flag on which poll() waits. Once the window is closing a pause is refused, because the
// waiting loop would keep the run from ending.
void QTETaviko::setPaused(bool on) {
    {
        const GuiLock hold(*this);
        paused = on && !closing;
        eventFlag = 1;
    }
    resetSpeedSamples();
    // Brings the menu entry in line when the call did not come from it or the pause was refused.
    // setChecked() leads back here through toggled, with the value already in force, so the second
    // call finds both equal and the chain ends.
    if (pauseAction->isChecked() != paused) {
        pauseAction->setChecked(paused);
    }
    updateStatus();
}

void QTETaviko::reloadProgram() {
    if (!programPath.isEmpty()) {
        openPath(programPath); // from the disk, as it is now
    }
}

// Names no file and checks none, unlike reloadProgram(), which goes through openPath() and its
// load check.
void QTETaviko::restartProgram() {
    const GuiLock hold(*this);
    if (closing) {
        return;
    }
    machine->requestReload();
    eventFlag = 1;
    debugControl->passUntilRestart();
}

// The menu entry itself holds the setting while the program runs, so there is no second flag to
// keep in step.
bool QTETaviko::isReloadOnChange() const {
    return reloadOnChangeAction->isChecked();
}

void QTETaviko::setReloadOnChange(bool on) {
    settings.setValue(reloadOnChangeKey, on);
    // For a call that did not come from the menu entry. The change of the mark calls this function
    // once more with the same value, and the test ends it there.
    if (reloadOnChangeAction->isChecked() != on) {
        reloadOnChangeAction->setChecked(on);
    }
    watchProgram();
}

// Identifies a file's content without reading it. Inode 77, 4096 bytes, modified at 12 s and 5 ns,
// gives "77 4096 12.5"; the nanoseconds are not padded, which does not matter for a text that is
// compared and not parsed. The inode tells a replaced file from the old one even when size and
// time agree. A file that cannot be examined gives an empty text.
QString QTETaviko::fileSignature(const QString& path) {
    struct stat st {};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0) {
        return {};
    }
    return QStringLiteral("%1 %2 %3.%4")
        .arg(st.st_ino)
        .arg(st.st_size)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec);
}

// Drops what was watched and starts from the present path and setting, so it can be called at any
// change of either. With the setting off or no program open, nothing is watched afterwards.
void QTETaviko::watchProgram() {
    const QStringList watched = watcher->files() + watcher->directories();
    if (!watched.isEmpty()) {
        // Qt warns about an empty list, hence the test before it.
        watcher->removePaths(watched);
    }
    if (isReloadOnChange() && !programPath.isEmpty()) {
        // The folder too: a file replaced by renaming another over it is seen there.
        watcher->addPath(programPath);
        watcher->addPath(QFileInfo(programPath).absolutePath());
    }
}

void QTETaviko::programFileChanged() {
    // A file written by renaming a new one over it is a new file: watched again.
    watchProgram();
    if (!isReloadOnChange() || programPath.isEmpty() || closing) {
        return;
    }
    // The folder is watched too, so this also runs when a neighbouring file changes; the
    // comparison with the signature taken at the load sorts that out. When openPath() refuses a
    // half-written file the old signature stays, and the next change tries again.
    const QString now = fileSignature(programPath);
    if (now.isEmpty() || now == programSignature) {
        return; // removed for now (its return is a change again), or another file changed
    }
    Log::getInstance()->output(Log::LogLevel::Info, "%s changed: reloading\n",
                               programPath.toLocal8Bit().constData());
    openPath(programPath);
}

int QTETaviko::getSpeed() const {
    return qteFrame->getSpeed();
}

// Remembers the speed, runs unthrottled, and puts the speed back when the key is released.
void QTETaviko::setFastForward(bool on) {
    // A second "on" would store the fast-forward's own speed as the one to return to.
    if (on == fastForward) {
        return;
    }
    if (on) {
        speedBeforeFastForward = qteFrame->getSpeed();
        if (sound) {
            sound->setMuted(true);
        }
        // Has to be set before setSpeed(), which otherwise stores the unthrottled speed as the
        // user's choice for the next start.
        fastForward = true;
        setSpeed(UnixFrame::asFastAsPossible);
    } else {
        // Cleared before setSpeed(), so the speed put back is stored as the user's; it is unmuted
        // after that, once the old pace is set.
        fastForward = false;
        setSpeed(speedBeforeFastForward);
        if (sound) {
            sound->setMuted(false);
        }
    }
}

void QTETaviko::advanceFrame() {
    const GuiLock hold(*this);
    if (!paused) {
        return;
    }
    // poll() holds a paused machine while its slice count has reached this number. At 500 slices
    // the target becomes 501: one slice runs, the count reaches 501 and the wait begins again.
    // Asking twice before the slice has run sets the same target and gives one slice.
    advanceUntil = machine->getSliceCount() + 1;
    eventFlag = 1;
}

// Serves the menu, the last run's setting and the fast-forward. The speed samples are dropped
// first, since an average across two paces would describe neither.
void QTETaviko::setSpeed(int percent) {
    if (!fastForward) {
        settings.setValue(speedKey, percent); // not the fast-forward's
    }
    resetSpeedSamples();
    {
        const GuiLock hold(*this);
        qteFrame->setSpeed(percent);
        qteFrame->sync(); // the new pace starts now; nothing to catch up
        eventFlag = 1;
    }
    // The marks follow the speed read back from the frame, not the argument.
    for (QAction* a : speedGroup->actions()) {
        a->setChecked(a->data().toInt() == qteFrame->getSpeed());
    }
    updateStatus();
}

int QTETaviko::getZoom() const {
    return qteLcd->getZoom();
}

void QTETaviko::setZoom(int factor) {
    // Only the window changes: the machine's picture stays as it was drawn.
    qteLcd->setZoom(factor);
    // Stores the factor the widget holds after the call, which need not be the argument.
    settings.setValue(zoomKey, qteLcd->getZoom());
    if (!isFullScreen() && !isMaximized()) {
        // The window fits the new picture exactly.
        qteLcd->setMinimumSize(qteLcd->sizeHint());
        resize(sizeHint());
        // The minimum was raised for the resize alone, to make the layout give the display its
        // full size. Lowering it again lets the user drag the window smaller.
        qteLcd->setMinimumSize(qteLcd->minimumSizeHint());
    }
    checkZoom();
}

void QTETaviko::checkZoom() {
    // The factor on show: the one chosen, or a smaller one while the window has less room.
    const int shown = qteLcd->displayFactor();
    for (QAction* a : zoomGroup->actions()) {
        // Compared first because this runs after painted frames, and mostly there is nothing to
        // change.
        if (a->isChecked() != (a->data().toInt() == shown)) {
            a->setChecked(a->data().toInt() == shown);
        }
    }
}

void QTETaviko::setFullScreen(bool on) {
    // Ends the call when the window is in the wanted state already.
    if (on == isFullScreen()) {
        return;
    }
    if (on) {
        showFullScreen();
    } else {
        showNormal();
        // While in full screen setZoom() does not resize the window, so a zoom chosen there is
        // given its window size now.
        setZoom(qteLcd->getZoom());
    }
}

// Collects the rows of the key help from the maps and menus in force, so that changed bindings and
// shortcuts show. A row with an empty second text is a heading.
std::vector<std::pair<QString, QString>> QTETaviko::keyRows() const {
    std::vector<std::pair<QString, QString>> rows;
    rows.emplace_back(tr("Device buttons"), QString());
    for (const KeyMap::Binding& b : keyMap.bindings()) {
        rows.emplace_back(QString::fromLatin1(b.button), KeyMap::keyName(b.key));
    }
    rows.emplace_back(tr("Game controller (the left stick moves as the d-pad)"), QString());
    for (size_t i = 0; i < ControllerMap::buttonCount; ++i) {
        // The controller's button i is named after the key map's binding i, so both maps must list
        // the device's buttons in the same order.
        rows.emplace_back(QString::fromLatin1(keyMap.bindings()[i].button),
                          ControllerMap::buttonName(controllerMap.buttonOf(i)));
    }
    rows.emplace_back(tr("Menus"), QString());
    for (QAction* menu : menuBar()->actions()) {
        if (menu->menu() == nullptr) {
            continue;
        }
        const QString title = menu->text().remove(QLatin1Char('&'));
        std::vector<QAction*> actions;
        for (QAction* a : menu->menu()->actions()) {
            // Submenus are flattened by one level and their own title is left out: a speed appears
            // as "Emulation > 100 %".
            if (a->menu() != nullptr) {
                for (QAction* sub : a->menu()->actions()) {
                    actions.push_back(sub);
                }
            } else {
                actions.push_back(a);
            }
        }
        for (QAction* a : actions) {
            if (!a->shortcut().isEmpty()) {
                rows.emplace_back(title + QStringLiteral(" > ") +
                                      a->text().remove(QLatin1Char('&')),
                                  a->shortcut().toString(QKeySequence::NativeText));
            }
        }
    }
    rows.emplace_back(tr("Debug window (while it has the focus)"), QString());
    for (const auto& row : DebugWindow::keyRows()) {
        rows.push_back(row);
    }
    return rows;
}

void QTETaviko::showKeys() {
    QMessageBox box(QMessageBox::NoIcon, tr("Keys"), HelpTexts::keys(keyRows()), QMessageBox::Ok,
                    this);
    box.setObjectName(QStringLiteral("Keys"));
    box.setTextFormat(Qt::RichText);
    box.exec();
}

QString QTETaviko::aboutText() const {
    const Option& o = machine->getOption();
    QString log;
    switch (o.get_log_type()) {
    case 1:
        log = tr("standard error, and View > Log");
        break;
    case 2:
        log = QString::fromLocal8Bit(o.get_log_file()) + tr(", and View > Log");
        break;
    default:
        log = tr("View > Log (Common.Log.Type in option.cfg sends it to a file)");
        break;
    }
    return HelpTexts::about(settings.fileName(), log);
}

void QTETaviko::showAbout() {
    QMessageBox box(QMessageBox::NoIcon, tr("About Velmo"), aboutText(), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("About"));
    box.setTextFormat(Qt::RichText);
    box.setIconPixmap(windowIcon().pixmap(48, 48));
    box.exec();
}

// The first condition that holds names the state: a stop in the debugger goes before a pause, and
// a pause before the machine's own state. A paused program called DEMO is titled "DEMO (Paused) –
// Velmo", even if it has faulted.
QString QTETaviko::titleText() const {
    if (programName.isEmpty()) {
        return QStringLiteral("Velmo");
    }
    const int state = publishedState.load(std::memory_order_relaxed);
    QString what;
    if (debugControl->isStopped()) {
        what = tr("Stopped");
    } else if (paused) {
        what = tr("Paused");
    } else if (state == tavikostate::idle) {
        what = lastFault().isEmpty() ? tr("Ended") : tr("Ended after a fault");
    } else if (!lastFault().isEmpty()) {
        what = tr("Running, faulted");
    } else {
        what = tr("Running");
    }
    return QStringLiteral("%1 (%2) \u2013 Velmo").arg(programName, what);
}

// The fallback of 100 is the same as the one the Preferences dialog starts its slider with.
void QTETaviko::applyVolume() {
    if (sound) {
        sound->setVolume(settings.value(QLatin1String(Preferences::volumeKey), 100).toInt());
    }
}

void QTETaviko::setKeyMap(const KeyMap& map) {
    keyMap = map;
    keyMap.save(settings);
}

void QTETaviko::setControllerMap(const ControllerMap& map) {
    controllerMap = map;
    controllerMap.save(settings);
}

void QTETaviko::controllerButton(int button, bool down) {
    // While the key dialog is open the buttons go to it and not to the device. Outside it, a
    // button without a binding gives 0 and is dropped.
    if (keyMapDialog != nullptr) {
        keyMapDialog->controllerButton(button, down);
        return;
    }
    if (const unsigned short bits = controllerMap.bitsFor(button); bits != 0) {
        postKeys({static_cast<unsigned short>((down ? KeyBuffer::pressed : KeyBuffer::released) |
                                              bits)});
    }
}

void QTETaviko::showKeyMap() {
    KeyMapDialog dialog(keyMap, controllerMap, this);
    // exec() runs an event loop of its own, so controller buttons arrive during it and need this
    // pointer. The dialog lives on the stack, so the pointer is cleared as soon as exec() returns.
    keyMapDialog = &dialog;
    const int result = dialog.exec();
    keyMapDialog = nullptr;
    if (result == QDialog::Accepted) {
        setKeyMap(dialog.keyMap());
        setControllerMap(dialog.controllerMap());
    }
}

// The fields start from the options in force, but save() compares with a fresh Option read from
// the option file. Handing it the machine's options would make values that came from the store or
// from --set look like the file's own. Without an option file the comparison is with Option's
// defaults.
void QTETaviko::showPreferences() {
    Preferences dialog(machine->getOption(), settings, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    Option fromFile;
    if (!optionFile.empty()) {
        fromFile.load(optionFile.c_str());
    }
    dialog.save(fromFile);
    applyVolume();
    stateMenu->applySettings();
}

void QTETaviko::showLog() {
    problemLabel->hide(); // seen
    logWindow->show();
    logWindow->raise();
}

// Also reached from a stop in the debugger. The window is made once and kept, and the call log
// starts with it, so calls made before that are not in it.
void QTETaviko::showDebugger() {
    if (debugWindow == nullptr) {
        debugWindow = new DebugWindow(*debugControl, this);
        debugControl->startCallLog();
    }
    debugWindow->show();
    debugWindow->raise();
}

// Writes all problems to the log but shows just the first in the status bar, as a link to the log;
// three problems give the first one's text and a count of 2 more. The text is escaped because the
// label is rich text.
void QTETaviko::reportProblems(const std::vector<std::string>& problems) {
    if (problems.empty()) {
        return;
    }
    for (const std::string& p : problems) {
        Log::getInstance()->output(Log::LogLevel::Warning, "Warning. %s.\n", p.c_str());
    }
    QString text = QString::fromLocal8Bit(problems.front().c_str());
    if (problems.size() > 1) {
        text += tr(" (and %n more)", nullptr, static_cast<int>(problems.size() - 1));
    }
    problemLabel->setText(QStringLiteral("<a href=\"log\">%1</a>").arg(text.toHtmlEscaped()));
    problemLabel->setToolTip(tr("Show the log"));
    problemLabel->show();
    // Told once: gone after a while, kept in the log.
    QTimer::singleShot(20000, problemLabel, &QWidget::hide);
}

void QTETaviko::showVirtualScreen() {
    if (virtualScreen == nullptr) {
        virtualScreen = new VirtualScreen(
            [this] {
                // The window calls this function whenever it wants a picture; the lock keeps the
                // emulation from drawing while the machine's display memory is read.
                const GuiLock hold(*this);
                return VirtualScreen::capture(*machine->getCMLcd());
            },
            this);
    }
    virtualScreen->show();
    virtualScreen->raise();
}

QImage QTETaviko::capture(Capture form) {
    QImage image;
    switch (form) {
    case Capture::AsShown:
        image = qteLcd->displayedImage();
        break;
    case Capture::Dots: {
        const QImage shown = qteLcd->shownImage();
        // The width tells how many pixels the machine drew per dot. A picture 408 wide gives 408 /
        // 102 = 4, so dot (10, 5) is read at pixel (40, 20).
        const int e = std::max(1, shown.width() / QTELcd::dotsWide);
        image = QImage(QTELcd::dotsWide, QTELcd::dotsHigh, QImage::Format_RGB32);
        for (int y = 0; y < QTELcd::dotsHigh; ++y) {
            for (int x = 0; x < QTELcd::dotsWide; ++x) {
                image.setPixel(x, y, shown.pixel(x * e, y * e)); // the dot's top-left pixel
            }
        }
        break;
    }
    case Capture::VirtualScreen: {
        // This form reads the machine itself and needs the lock; the other two work on the image
        // the display widget has on show.
        const GuiLock hold(*this);
        image = VirtualScreen::capture(*machine->getCMLcd()).image;
        break;
    }
    }
    // A grey picture, as the display is.
    return image.convertToFormat(QImage::Format_Grayscale8);
}

bool QTETaviko::saveScreenshot(const QString& path, Capture form) {
    return capture(form).save(path, "PNG");
}

void QTETaviko::copyScreenshot() {
    QApplication::clipboard()->setImage(capture(Capture::AsShown));
}

void QTETaviko::takeScreenshot(Capture form) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString path = QFileDialog::getSaveFileName(this, tr("Save screenshot"),
                                                      folder + QStringLiteral("/velmo.png"),
                                                      tr("PNG images (*.png)"));
    if (path.isEmpty()) {
        return;
    }
    if (!saveScreenshot(path, form)) {
        QMessageBox::warning(this, tr("Screenshot"), tr("Cannot write %1.").arg(path));
    }
}

// True means that the load was asked for, not that it succeeded: the outcome comes later through
// load(). Recent files, reload, file watching and drops all pass through here, so they share the
// check and the refusal while closing.
bool QTETaviko::openPath(const QString& path) {
    const GuiLock hold(*this);
    if (closing) {
        return false;
    }
    const QByteArray local = path.toLocal8Bit();
    // Asked before the running program is stopped: a file that cannot be loaded leaves it be.
    if (const auto problem = loadCheck->problem(local.toStdString())) {
        showLoadError(QString::fromLocal8Bit(problem->c_str()), false);
        return false;
    }
    Log::getInstance()->output(Log::LogLevel::Info, "Load file (%s)\n", local.constData());
    machine->requestNewLoad(local.constData());
    eventFlag = 1;
    debugControl->passUntilRestart(); // a stop would keep the load waiting
    return true;
}

void QTETaviko::openFile() {
    const GuiLock hold(*this); // the emulation waits while the dialog is open
    eventFlag = 1;
    const QStringList recent = recentFiles->list();
    // The dialog's fallback folder is that of the first file in the recent list.
    const QString folder = recent.isEmpty() ? QString() : QFileInfo(recent.first()).path();
    QTEFileDialog dialog(this, folder);
    if (dialog.exec() == QDialog::Accepted && !dialog.getSelectFileName().isEmpty()) {
        openPath(dialog.getSelectFileName());
    }
    qteFrame->sync(); // the time in the dialog is not caught up
}

// Prepares the end of the run; the emulation thread finishes by itself afterwards. The GIF is
// completed first, while the machine and the recorder are still in normal use.
void QTETaviko::closeEvent(QCloseEvent* e) {
    stopGif();
    {
        const GuiLock hold(*this);
        eventFlag = 1;
        closing = true;
        // poll() waits as long as this is set, so a paused machine would not get to the request to
        // end.
        paused = false;
        machine->requestDestroy();
    }
    debugControl->shutdown(); // a stop goes on, so that the run can end
    statusTimer->stop();
    // The warning boxes have no parent: they go with the window, so the program can end.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // showWarning() marks its boxes with this property, which keeps other top-level windows
        // from being closed here.
        if (w->property("velmoWarning").toBool()) {
            w->close();
        }
    }
    e->accept();
}

// Only the first of several dragged files counts, here and in the drop, and it must be a local
// one. Its type is not looked at; openPath() decides about that.
void QTETaviko::dragEnterEvent(QDragEnterEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        e->acceptProposedAction();
    }
}

void QTETaviko::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) {
        return;
    }
    openPath(urls.first().toLocalFile());
    e->acceptProposedAction();
}

// Removes the last program's picture. It writes the machine's own dots and is called from load(),
// so no lock is taken here.
void QTETaviko::clearDisplay() {
    CMLcd* lcd = machine->getCMLcd();
    CMLcdPix* pix = lcd->getCMLcdFunc()->getCMLcdPix();
    for (int y = 0; y < CMLcdPix::screenHeight; ++y) {
        for (int x = 0; x < CMLcdPix::screenWidth; ++x) {
            pix->pset(x, y, 0);
        }
    }
    // A fresh store over the cleared content: its shown levels start white.
    lcd->setExpansion(lcd->getExpansion());
}

// Called by the machine to carry out a load that was asked for. The error, if there is one, comes
// from the check that wraps the real loading; the window's own fields are left to the GUI thread.
void QTETaviko::load(const char* filename) {
    const QString path = QString::fromLocal8Bit(filename);
    const auto error = loadCheck->loading([&] { machine->load(filename); }, filename);
    if (!error) {
        clearDisplay(); // before the program's first slice
        debugControl->programLoaded(path);
    }
    // The file as it was read: a later change of it is a reason to reload.
    const QString signature = error ? QString() : fileSignature(path);
    // Whichever thread loads, the GUI thread shows the outcome.
    QMetaObject::invokeMethod(
        this,
        [this, path, error, signature] {
            // Runs later on the GUI thread, so it works on copies of the path, error and
            // signature. After a failure programPath and the signature are kept, which lets Reload
            // or a change of the file try the same program again.
            if (error) {
                showLoadError(QString::fromLocal8Bit(error->c_str()), true);
                return;
            }
            programName = QFileInfo(path).fileName();
            // Made absolute, since the watcher, Reload and recordings use it later.
            programPath = QFileInfo(path).absoluteFilePath();
            // Stored before watchProgram(), so that a change reported from then on is compared
            // with the file just loaded.
            programSignature = signature;
            watchProgram();
            recentFiles->add(path);
            rebuildRecentMenu();
            updateStatus();
            Q_EMIT programLoaded(programPath);
        },
        Qt::QueuedConnection);
}

// programGone tells the two failures apart: a file refused before the load leaves the old program
// running and its name in the title, while a failed load clears the name.
void QTETaviko::showLoadError(const QString& text, bool programGone) {
    lastLoadError = text;
    if (programGone) {
        programName.clear();
    }
    showWarning(QStringLiteral("Load Error"), text);
    updateStatus();
}

void QTETaviko::showWarning(const QString& title, const QString& text) {
    // No parent and not modal: the emulation and the window go on while it is shown.
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    box->setObjectName(title);
    box->setProperty("velmoWarning", true);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box deletes itself when it is closed; this connection covers one that is still open when
    // the window is destroyed.
    connect(this, &QObject::destroyed, box, &QObject::deleteLater);
    box->show(); // sized now
    // Over the window it is about, kept on the screen.
    const QPoint at = frameGeometry().center() - box->rect().center();
    // Cuts off negative coordinates, as they come about when the box is larger than a window near
    // the top or left edge.
    box->move(std::max(at.x(), 0), std::max(at.y(), 0));
}

// Copies what the status bar shows into atomics, so the GUI thread need not wait for the event
// mutex. Relaxed order is enough because the values are shown independently of one another.
void QTETaviko::publishState() {
    publishedSlices.store(machine->getSliceCount(), std::memory_order_relaxed);
    publishedState.store(*machine->getState(), std::memory_order_relaxed);
    // The text is fetched when the count of faults moves and not at each poll. It is built before
    // faultLock is taken, so the GUI thread waits for no more than the assignment.
    if (machine->getFaultCount() != publishedFaultCount) {
        publishedFaultCount = machine->getFaultCount();
        const QString text = QString::fromStdString(machine->getLastFault());
        const std::lock_guard<std::mutex> hold(faultLock);
        publishedFault = text;
    }
}

QString QTETaviko::lastFault() const {
    const std::lock_guard<std::mutex> hold(faultLock);
    return publishedFault;
}

QString QTETaviko::faultText() const {
    const QString fault = lastFault();
    return fault.isEmpty() ? QString() : tr("Fault: %1").arg(fault);
}

// Runs on the emulation thread between slices, with the event mutex held; it gives the mutex up
// while it rests, which is when a waiting GUI request gets in. The states are published first, so
// they are fresh even when the machine then stays in a pause.
Runner::Poll QTETaviko::poll() {
    replaySession->poll();
    publishedReplay.store(static_cast<int>(replaySession->getState()), std::memory_order_relaxed);
    publishState();
    // While states are being rewound the state menu decides what happens next. The return leaves
    // eventFlag untouched, so a request made meanwhile is still seen at a later poll.
    if (const std::optional<Runner::Poll> rewinding = stateMenu->poll()) {
        return *rewinding;
    }
    // A request served since the last poll: poll again before the next slice.
    const bool served = eventFlag != 0;
    eventFlag = 0;
    if (machine->isIdle() && qteFrame->getSpeed() == UnixFrame::asFastAsPossible) {
        // The virtual clock does not sleep: rest here instead.
        eventmutex.unlock();
        std::this_thread::sleep_for(restPoll);
        eventmutex.lock();
    }
    // Last, so that no slice starts once a pause has been asked for.
    if (paused && machine->getSliceCount() >= advanceUntil && !stateMenu->isRewinding()) {
        // The conditions are tested again after each rest, because the GUI thread changes them
        // while the mutex is free: resuming, advancing a frame, rewinding and closing all end the
        // wait this way. The request that ended it has raised eventFlag again, which is left for
        // the next poll.
        while (paused && machine->getSliceCount() >= advanceUntil && !stateMenu->isRewinding()) {
            eventmutex.unlock();
            std::this_thread::sleep_for(restPoll);
            eventmutex.lock();
        }
        qteFrame->sync(); // a pause is not caught up
    }
    return served ? Runner::Poll::Again : Runner::Poll::Go;
}

void QTETaviko::resetSpeedSamples() {
    speedMeter.reset();
}

// A slice is 1/64 s of the device's time, so the slice count against the host's clock gives the
// speed.
void QTETaviko::sampleSpeed() {
    speedMeter.sample(QDateTime::currentMSecsSinceEpoch(),
                      publishedSlices.load(std::memory_order_relaxed));
}

// Renews the title and the status bar, from the timer once a second and directly after changes
// that should show at once.
void QTETaviko::updateStatus() {
    speedLabel->setText(speedText());
    gifLabel->setVisible(isRecordingGif());
    if (isRecordingGif()) {
        // There are 64 updates to a second: 4800 of them are 75 seconds and show as 1:15. The
        // count follows the device's time, not the clock on the wall.
        const uint64_t seconds = gifUpdates.load(std::memory_order_relaxed) / 64;
        gifLabel->setText(QStringLiteral("\u25cf GIF %1:%2")
                              .arg(seconds / 60)
                              .arg(seconds % 60, 2, 10, QLatin1Char('0')));
        gifLabel->setToolTip(
            tr("Recording the display to %1 (View > Stop GIF Recording)").arg(gifPath));
    }
    setWindowTitle(titleText());
    const QString fault = faultText();
    faultLabel->setFullText(fault, QStringLiteral("log"));
    faultLabel->setVisible(!fault.isEmpty());
    statusLabel->setFullText(statusText());
    // Comes last, because the widths depend on the texts and on which labels are visible.
    layoutStatus();
}

void QTETaviko::layoutStatus() {
    // isVisibleTo() asks whether the label would show along with the window, so the result is
    // right before the window itself is on the screen.
    if (!faultLabel->isVisibleTo(this)) {
        return;
    }
    // The fault takes what it needs; the state's first word ("Running") stays in sight.
    constexpr int gaps = 24;
    int room = statusBar()->contentsRect().width() - speedLabel->sizeHint().width() - gaps;
    if (problemLabel->isVisibleTo(this)) {
        room -= problemLabel->sizeHint().width();
    }
    const QString state = statusLabel->fullText().section(QLatin1Char(':'), 0, 0);
    // Keeps room for the part before the colon plus an ellipsis, or for the whole text when that
    // is shorter.
    const int keep =
        std::min(statusLabel->fullWidth(),
                 statusLabel->fontMetrics().horizontalAdvance(state + QChar(0x2026)) + 4);
    // With 500 pixels of room and 70 to keep, a fault that needs 600 gets 430 and is elided, and
    // one that needs 200 gets its 200. In a very narrow window the difference turns negative and
    // the width becomes 0.
    const int width = std::clamp(room - keep, 0, faultLabel->fullWidth());
    faultLabel->setFixedWidth(width);
}

void QTETaviko::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    layoutStatus();
}

// Tests the conditions in the same order as titleText(), so the title and the status bar agree.
// The program's name follows after a colon, which layoutStatus() relies on to find the state.
QString QTETaviko::statusText() const {
    const int state = publishedState.load(std::memory_order_relaxed);
    QString text;
    if (debugControl->isStopped()) {
        text = tr("Stopped in the debugger");
    } else if (paused) {
        text = tr("Paused");
    } else if (state == tavikostate::idle) {
        text = tr("Idle");
    } else {
        text = tr("Running");
    }
    if (!programName.isEmpty()) {
        text += QStringLiteral(": ") + programName;
    }
    const auto replay = static_cast<ReplaySession::State>(publishedReplay.load());
    if (replay == ReplaySession::State::Recording) {
        text += tr(" - recording input");
    } else if (replay == ReplaySession::State::Playing) {
        text += tr(" - playing a replay; the keyboard is ignored");
    }
    return text;
}

// An idle or paused machine has no speed worth measuring, so the setting is shown alone. Otherwise
// a measured 0.98 at a setting of 100 reads "98 % of 100 %".
QString QTETaviko::speedText() const {
    const int state = publishedState.load(std::memory_order_relaxed);
    const QString setting = speedName(qteFrame->getSpeed());
    if (state == tavikostate::idle || paused) {
        return setting;
    }
    if (fastForward) {
        return tr("Fast forward");
    }
    const std::optional<double> measured = speedMeter.speed();
    if (!measured) {
        return setting; // less than a second measured since the pace changed
    }
    // What the emulation reaches, and what it was asked for.
    return tr("%1 % of %2").arg(*measured * 100.0, 0, 'f', 0).arg(setting);
}
