#pragma once

#include "host/common/runner.h"
#include "host/qt/rewindbuffer.h"
#include "host/qt/stateslots.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class EventMutex;
class QAction;
class QMenu;
class QSettings;
class QStyle;
class QTEFrame;
class QTETaviko;

// The window's State menu: slots 1 to 9 (Shift+F1... saves, F1... loads), each with its
// picture and time, undo of the last load and of the last save, states in files of the user's
// choice, the state kept when the window closes and offered when its program starts again,
// and rewind while Backspace is held: a ring of states taken every 16 slices on the emulation
// thread, loaded newest first, one step at a time.
//
// The machine is touched only under the event mutex: by the GUI thread through the window's
// hold, by the emulation thread in poll.
class StateMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int captureSlices = 16;
    // A rewind step every this long: 16 slices of the device (1/4 s) in 1/16 s.
    static constexpr std::chrono::milliseconds stepTime{62};
    static constexpr int defaultBudgetMiB = 64;
    static constexpr int maxBudgetMiB = 4096;
    // The desktop's settings.
    static constexpr const char* folderKey = "state/folder"; // empty: the user's data folder
    static constexpr const char* resumeKey = "state/resume";
    static constexpr const char* rewindKey = "state/rewind";
    static constexpr const char* budgetKey = "state/rewindMiB";

    // The menu goes into the window's menu bar before View; frame, mutex and settings are the
    // window's.
    StateMenu(QTETaviko& window, QTEFrame& frame, EventMutex& mutex, QSettings& settings);
    ~StateMenu() override;

    QMenu* menu() const { return stateMenu; }
    StateSlots& slots() { return files; }
    // The folder the programs' folders go in.
    QString dataFolder() const;

    // GUI thread. Each returns an error for the user (also shown in a box), or empty.
    QString saveSlot(int n);
    QString loadSlot(int n);
    QString saveFile(const QString& path);
    QString loadFile(const QString& path);
    QString undoLoad();
    QString undoSave();
    bool canUndoLoad() const { return !beforeLoad.empty(); }
    // The state kept when the window closed, loaded.
    QString continueSession();
    // Writes the state to keep at closing (the window does this when it closes).
    QString saveSession();
    // The settings of Edit > Preferences, taken again.
    void applySettings();

    // Rewind, as Backspace held and let go.
    void setRewinding(bool on);
    bool isRewinding() const { return rewindHeld.load(); }
    // Under the event mutex.
    const RewindBuffer& ring() const { return rewind; }
    uint64_t rewindSteps() const { return steps.load(); }

    // The emulation thread's turn, under the event mutex, from the window's poll: a state for
    // the ring when one is due; while rewinding the next step, and what the loop is to do.
    std::optional<Runner::Poll> poll();

    // The menu entries as they are now (pictures, times, what may be undone).
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Hold;
    // The file's bytes of the machine as it is now, with its picture.
    // Empty while a debugger stop holds the machine in the middle of a slice.
    std::optional<std::vector<uint8_t>> encode();
    // what: the state's name for the messages.
    QString loadFile(const QString& path, const QString& what);
    // Loads a state, keeping the one it replaces for undoLoad.
    QString apply(const std::vector<uint8_t>& state, uint32_t format, const QString& what);
    // A stop of the debugger holds the machine in the middle of a slice, where a state can be
    // neither taken exactly nor put in under the stopped instruction.
    bool stoppedInDebugger() const;
    // The same, exact, with the event mutex held: where a state is taken or put in.
    bool insideSlice() const;
    static constexpr const char* stoppedText =
        "The program is stopped in the debugger: continue it first.";
    // A box and the status bar tell text; returns it.
    QString fail(const QString& title, const QString& text);
    void programLoaded(const QString& path);
    void saveAs();
    void loadFrom();
    // The window's program, with the slots' folder brought up to date.
    QString programPath();
    // One state back (emulation thread, under the event mutex).
    void step();

    QTETaviko& window;
    QTEFrame& frame;
    EventMutex& mutex;
    QSettings& settings;
    StateSlots files;
    QMenu* stateMenu = nullptr; // the window's, as the slot menus
    QMenu* saveMenu = nullptr;
    QMenu* loadMenu = nullptr;
    std::unique_ptr<QStyle> thumbnailStyle;
    std::array<QAction*, StateSlots::count> saveActions{};
    std::array<QAction*, StateSlots::count> loadActions{};
    QAction* undoLoadAction = nullptr;
    QAction* undoSaveAction = nullptr;
    QAction* continueAction = nullptr;
    QAction* rewindAction = nullptr;
    std::vector<uint8_t> beforeLoad; // GUI thread: the state before the last load
    QString lastProgram;             // GUI thread
    QSet<QString> offered;           // GUI thread: programs whose kept state was offered

    // Under the event mutex.
    RewindBuffer rewind{std::size_t{defaultBudgetMiB} << 20};
    bool rewindOn = true;
    bool rewinding = false;
    uint64_t lastCapture = 0;
    uint64_t knownStarts = 0;
    std::chrono::steady_clock::time_point nextStep;
    std::atomic<bool> rewindHeld{false};
    std::atomic<uint64_t> steps{0};
};
