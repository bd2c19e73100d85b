#pragma once

#include "host/common/runner.h"
#include "host/common/speedmeter.h"
#include "host/qt/controllermap.h"
#include "host/qt/gifrecorder.h"
#include "host/qt/keymap.h"
#include "host/qt/shortcutmap.h"
#include "main/taviko.h"

#include <QMainWindow>
#include <QString>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DebugControl;
class DebugWindow;
class ElidedLabel;
class EventMutex;
class FtFontSet;
class GameControllers;
class KeyMapDialog;
class LoadCheck;
class LogWindow;
class QFileSystemWatcher;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSettings;
class QTEFrame;
class QTELcd;
class QTimer;
class QToolBar;
class RecentFiles;
class ReplaySession;
class SDLSound;
class StateMenu;
class VirtualScreen;

// The main window, which has the machine. Host keys and the "Palette" tool bar post device
// key codes; the menus open programs (pausing the emulation meanwhile), pause, reload, change
// the speed and the zoom and take screenshots. Every request to the machine is made holding
// the event mutex, which the emulation thread gives up only in its poll and while it sleeps.
class QTETaviko : public QMainWindow {
    Q_OBJECT
public:
    // The speeds of Emulation > Speed, in percent; 0 is as fast as possible.
    static constexpr int speeds[] = {50, 100, 200, 400, 0};

    // frame, localDirectory, marloIni, fonts, eventmutex and settings stay with the caller
    // and must outlive the window. With Common.Misc.Sound on, the window owns an SDL2 sound
    // device.
    QTETaviko(QTEFrame* frame, UnixDirectory* localDirectory, const Option& option,
              MarloIni* marloIni, const FtFontSet& fonts, EventMutex& eventmutex,
              QSettings& settings);
    ~QTETaviko() override;

    // The emulation thread's function: drives the machine in host time, holding the event
    // mutex, until a shutdown request has been carried out.
    static void thread_func(QTETaviko* window);

    // The machine; touched by the GUI thread only under the event mutex once the emulation
    // thread runs.
    Taviko& getMachine() const { return *machine; }
    // Loads filename; a load error becomes a message box, shown by the GUI thread.
    void load(const char* filename);

    // GUI thread.
    QTELcd* getLcd() const { return qteLcd; }
    RecentFiles& getRecentFiles() const { return *recentFiles; }
    bool isPaused() const { return paused; }
    int getSpeed() const;
    // Fast-forward while Tab is held: as fast as possible, sound muted.
    bool isFastForward() const { return fastForward; }
    void setFastForward(bool on);
    // Asks for the program at path to be loaded (as File > Open does once a file is chosen).
    // A file that cannot be loaded is told in a box and the running program goes on: false.
    bool openPath(const QString& path);
    // The file of the program loaded last (empty before the first).
    const QString& getProgramPath() const { return programPath; }
    bool isReloadOnChange() const;
    // option.cfg, whose values Edit > Preferences does not store again.
    void setOptionFile(const std::string& path) { optionFile = path; }
    // Writes the display as shown to a PNG file; false when it cannot be written.
    // The three forms of a screenshot: the picture as the window shows it (at its zoom), the
    // 102 x 64 window at one pixel per dot, the 320 x 240 virtual screen.
    enum class Capture { AsShown, Dots, VirtualScreen };
    QImage capture(Capture form);
    bool saveScreenshot(const QString& path, Capture form = Capture::AsShown);
    // The status bar's texts: the state and the program; the speed.
    QString statusText() const;
    // The window's title: the program's name and state.
    QString titleText() const;
    // Help > Keys as (what, key) rows, headings with an empty key; Help > About.
    std::vector<std::pair<QString, QString>> keyRows() const;
    QString aboutText() const;
    QString speedText() const;
    // The running program's last fault in a line (empty when it has none), and as the status
    // bar shows it.
    QString lastFault() const;
    QString faultText() const;
    // Problems of the configuration: on the log (and so in the log window) and, once, in the
    // status bar.
    void reportProblems(const std::vector<std::string>& problems);
    LogWindow* getLogWindow() const { return logWindow; }
    // The zoom chosen (the display's factor when the window has room for it).
    int getZoom() const;
    // View > Virtual screen's window, once it was opened.
    VirtualScreen* getVirtualScreen() const { return virtualScreen; }
    // A message box over the window that does not stop the emulation.
    void showWarning(const QString& title, const QString& text);
    // The text of the last load error box (empty when none was shown).
    const QString& getLastLoadError() const { return lastLoadError; }
    // Replays (Emulation > Record input... and Play replay...): each starts with a fresh load
    // of the program. An error message, or empty.
    QString startRecording(const QString& path);
    QString stopRecording();
    QString playReplay(const QString& path, bool force = false);
    bool isRecording() const;
    bool isPlayingReplay() const;
    // View > Record GIF: the display from now on, the 102 x 64 window at scale (0 for the
    // zoom), until stopGif() or a limit. An error message, or empty.
    QString startGif(const QString& path, int scale = 0);
    QString stopGif();
    bool isRecordingGif() const { return !gifPath.isEmpty(); }
    void setGifLimits(const GifRecorder::Limits& limits) { gifLimits = limits; }
    // The State menu: slots, undo, the state kept at closing, rewind.
    StateMenu& getStateMenu() const { return *stateMenu; }
    // Under the event mutex, after a state was loaded: its slice count may be lower, so a
    // frame advance asked before it is void.
    void stateLoaded() {
        advanceUntil = std::min(advanceUntil, machine->getSliceCount());
        eventFlag = 1;
    }
    // Tools > Debug: the debugger of the machine, and its window once opened.
    DebugControl& getDebugControl() const { return *debugControl; }
    DebugWindow* getDebugWindow() const { return debugWindow; }

Q_SIGNALS:
    // A program was loaded (GUI thread; path absolute).
    void programLoaded(const QString& path);

public Q_SLOTS:
    void openFile();
    void pushPaletteEnter();
    void pushPaletteMenu();
    void pushPaletteEl();
    void pushPaletteFiler();
    void pushPaletteUp();
    void pushPaletteDown();
    void pushPaletteLeft();
    void pushPaletteRight();
    void pauseEmulate();
    void resumeEmulate();
    void setPaused(bool on);
    void reloadProgram();
    void restartProgram();
    // While paused: one slice, then paused again.
    void advanceFrame();
    void setReloadOnChange(bool on);
    void setSpeed(int percent);
    void setZoom(int factor);
    void setFullScreen(bool on);
    void showVirtualScreen();
    void showLog();
    void showDebugger();
    void showKeys();
    void showPreferences();
    void showKeyMap();
    const KeyMap& getKeyMap() const { return keyMap; }
    void setKeyMap(const KeyMap& map);
    // The menus' shortcuts (Edit > Shortcuts), kept in the desktop's settings.
    const ShortcutMap& getShortcutMap() const { return shortcuts; }
    void setShortcutMap(const ShortcutMap& map);
    void showShortcuts();
    const ControllerMap& getControllerMap() const { return controllerMap; }
    void setControllerMap(const ControllerMap& map);
    GameControllers& getControllers() const { return *controllers; }
    // Edit > Device Keys while it is open (its controller buttons go to it, not the device).
    KeyMapDialog* getKeyMapDialog() const { return keyMapDialog; }
    // The sound's volume from the settings.
    void applyVolume();
    void showAbout();
    void takeScreenshot(Capture form = Capture::AsShown);
    void copyScreenshot();
    void updateStatus();
    void recordInput();
    void playReplayFile();
    // Starts (asking for the scale and the file) or stops the GIF recording.
    void recordGif();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    // Tab is the fast-forward key, not a move between widgets.
    bool focusNextPrevChild(bool) override { return false; }
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // The GUI thread's hold on the event mutex; nested holds (a request while the File menu
    // pauses the emulation) take it once.
    class GuiLock;
    void lockForGui();
    void unlockForGui();
    // Posts codes to the key buffer, in order, under the event mutex.
    void postKeys(std::initializer_list<unsigned short> codes);
    // The press and the release of the button called name.
    void pushButton(const char* name);
    // programGone: the load was tried and the machine has no program now.
    void showLoadError(const QString& text, bool programGone);
    // The display all white, with no after-image of what was there: for a new program.
    void clearDisplay();
    void watchProgram();
    // Identity, size and time of a file; empty when it is missing.
    static QString fileSignature(const QString& path);
    void programFileChanged();
    void buildMenus();
    // Every menu entry into shortcuts, with the keys buildMenus gave as the defaults.
    void registerShortcuts();
    void buildPalette();
    void rebuildRecentMenu();
    void checkZoom();
    // Shares the status bar's width between the state and a fault.
    void layoutStatus();
    void publishState();
    // The runner's poll on the emulation thread: Again when a request was served since the
    // last one.
    Runner::Poll poll();

    std::unique_ptr<Taviko> machine;
    QTEFrame* qteFrame;
    EventMutex& eventmutex;
    QSettings& settings;
    std::unique_ptr<RecentFiles> recentFiles;
    std::unique_ptr<SDLSound> sound;
    std::unique_ptr<ReplaySession> replaySession; // under the event mutex
    QString recordPath;                           // GUI thread
    std::unique_ptr<GifRecorder> gifRecorder;     // under the event mutex
    QString gifPath;                              // GUI thread: the recording's file
    GifRecorder::Limits gifLimits;                // GUI thread
    bool gifStopAsked = false;                    // under the event mutex
    std::atomic<uint64_t> gifUpdates{0};          // the recording's length, for the status bar
    QAction* gifAction = nullptr;
    QLabel* gifLabel = nullptr;
    // A limit ended the recording (GUI thread).
    void gifStopped();
    QAction* recordAction = nullptr;
    std::atomic<int> publishedReplay{0}; // ReplaySession::State, for the status bar
    QTELcd* qteLcd = nullptr;            // child widget
    QMenu* fileMenu = nullptr;
    QMenu* recentMenu = nullptr;
    QAction* openAction = nullptr;
    QAction* pauseAction = nullptr;
    QActionGroup* speedGroup = nullptr;
    QActionGroup* zoomGroup = nullptr;
    QAction* fullScreenAction = nullptr;
    VirtualScreen* virtualScreen = nullptr; // child window
    QToolBar* palette = nullptr;
    ElidedLabel* statusLabel = nullptr;
    QLabel* speedLabel = nullptr;
    ElidedLabel* faultLabel = nullptr; // a link to the log
    QLabel* problemLabel = nullptr;    // likewise
    LogWindow* logWindow = nullptr;    // child window
    QTimer* statusTimer = nullptr;
    int guiDepth = 0;     // GUI thread only
    int eventFlag = 0;    // under the event mutex
    bool paused = false;  // under the event mutex
    bool closing = false; // GUI thread
    QString programName;  // GUI thread
    QString programPath;  // GUI thread
    std::string optionFile;
    KeyMap keyMap;                         // GUI thread
    ShortcutMap shortcuts;                 // GUI thread
    std::vector<QAction*> shortcutActions; // shortcuts' entries' actions, in order
    ControllerMap controllerMap;           // GUI thread
    std::unique_ptr<GameControllers> controllers;
    KeyMapDialog* keyMapDialog = nullptr; // while open
    void controllerButton(int button, bool down);
    QString programSignature; // GUI thread: programPath's when it was loaded
    std::unique_ptr<LoadCheck> loadCheck;
    QFileSystemWatcher* watcher = nullptr;
    QTimer* changeTimer = nullptr; // a rewrite settles before the reload
    QAction* reloadOnChangeAction = nullptr;
    QString lastLoadError;
    // Published by the emulation thread at every poll, for the status bar.
    std::atomic<uint64_t> publishedSlices{0};
    std::atomic<int> publishedState{tavikostate::idle};
    mutable std::mutex faultLock;
    QString publishedFault;           // under faultLock
    uint64_t publishedFaultCount = 0; // emulation thread
    // The slice count a few times a second over the last second, for the speed shown; emptied
    // when the pace changes, so that a catch-up is never shown as speed.
    void sampleSpeed();
    void resetSpeedSamples();
    SpeedMeter speedMeter; // GUI thread
    QTimer* speedTimer = nullptr;
    bool fastForward = false; // GUI thread
    int speedBeforeFastForward = 100;
    uint64_t advanceUntil = 0; // under the event mutex: run slices up to this count while paused
    std::unique_ptr<StateMenu> stateMenu;       // before the machine goes
    std::unique_ptr<DebugControl> debugControl; // goes before the machine
    DebugWindow* debugWindow = nullptr;         // child window
};
