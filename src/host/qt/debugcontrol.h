#pragma once

#include "main/calllog.h"
#include "main/debugger.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class EventMutex;
class QSettings;
class Taviko;

// The desktop's side of the debugger: the machine's Debugger and CallLog, the hand-over of a
// stop from the emulation thread to the GUI, and the breakpoints kept per program.
//
// A stop comes on the emulation thread in the middle of a slice, with the event mutex held.
// The thread lets the mutex go and waits for the GUI's word, so that meanwhile every GUI
// request (each takes the mutex) goes through and may read and change the machine; it takes
// the mutex back before it goes on. Waiting for the word with the mutex held would deadlock
// with the first GUI request. So while stopped, GUI requests reach the machine in the middle of
// a slice: a request (load, reload, destroy) is only noted then and served between slices, and
// nothing that replaces the machine's state wholesale (a save state) may run until the stop
// has gone on (isStopped()).
class DebugControl final : public QObject, private DebugListener {
    Q_OBJECT
public:
    // Runs a function with the event mutex held for the GUI (nested holds allowed).
    using Locked = std::function<void(const std::function<void()>&)>;
    enum class Go { Continue, Step, Over, Out };
    // Lines of the call log kept for the window.
    static constexpr std::size_t keptCalls = 2000;

    // Installs a call log and a debugger in machine, which outlives this; before the emulation
    // thread runs. resumed runs on the emulation thread after each stop (a stop is not caught
    // up). The saved breakpoints are read from settings now; settings outlives this.
    DebugControl(Taviko& machine, EventMutex& mutex, QSettings& settings, Locked locked,
                 std::function<void()> resumed);
    ~DebugControl() override;
    DebugControl(const DebugControl&) = delete;
    DebugControl& operator=(const DebugControl&) = delete;

    // With the event mutex held.
    Debugger& getDebugger() { return *debugger; }
    Taviko& getMachine() { return machine; }

    // GUI thread: f with the machine held still.
    void locked(const std::function<void()>& f) const { lock(f); }
    // GUI thread.
    bool isStopped() const;
    // With the event mutex held: a stop holds the machine in the middle of its slice, from the
    // moment it gives the mutex up until it has it back (also a moment after isStopped()).
    bool isInsideSlice() const { return inSlice; }
    // The last stop (while stopped, the current one), and how many there were.
    std::optional<DebugStop> lastStop() const;
    uint64_t stopCount() const;
    // How a stop goes on; nothing when not stopped.
    void go(Go how);
    // Stops at the next instruction (the machine held meanwhile).
    void pause();
    // A load or a restart was asked for: it waits for the program to end (or for its grace
    // period), so a stop goes on and nothing stops until the program starts again.
    void passUntilRestart();
    // The application closes: a stop goes on, nothing stops again.
    void shutdown();
    bool isShutDown() const;
    // After a change of the breakpoints, watchpoints or catches: kept for the program loaded.
    void save();
    // The program loaded last, as an absolute path.
    QString programPath() const;
    // The call log makes its lines from now on (GUI thread; none are made before).
    void startCallLog();
    // Call log lines since the last take, oldest first (any thread adds them).
    QStringList takeCalls();

    // The loading thread, with the event mutex held: the program at path was loaded. Its
    // symbols are read and its saved breakpoints set again; the previous program's go.
    void programLoaded(const QString& path);

    // Text of one breakpoint, watchpoint or catch as saved ("break start+0x4 if d0 == 1",
    // "watch rw 0x009000:16", "catch call ravuz 0x3f"), and back: false when text is none of
    // them. A catch is also taken as "catch call NAME" or "catch call N" (tavsys).
    static std::string itemText(const Debugger& d, const Debugger::Breakpoint& b);
    static std::string itemText(const Debugger& d, const Debugger::Watchpoint& w);
    static std::string itemText(const Debugger::Catch& c);
    static bool addItem(Debugger& d, const std::string& text, std::string* error);
    // The settings' array of programs and their items.
    static constexpr const char* settingsArray = "debugger/programs";

Q_SIGNALS:
    // Queued to the GUI thread.
    void stoppedAt();
    void runningAgain();
    void programChanged();

private:
    void stopped(const DebugStop& stop) override;
    void removeAll();

    Taviko& machine;
    EventMutex& mutex;
    QSettings& settings;
    Locked lock;
    std::function<void()> resumed;
    std::unique_ptr<CallLog> calls;
    std::unique_ptr<Debugger> debugger;
    bool inSlice = false; // under the event mutex

    mutable std::mutex m; // what follows
    std::condition_variable word;
    bool stoppedNow = false;
    bool closing = false;
    std::optional<Go> order;
    std::optional<DebugStop> stop;
    uint64_t stops = 0;
    std::optional<uint64_t> passing; // the program start during which stops go on
    QString program;
    QHash<QString, QStringList> saved; // by program path
    std::deque<QString> newCalls;
};
