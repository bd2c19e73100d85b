/*
 * Hands a stop over from the emulation thread to the GUI and keeps each program's breakpoints,
 * watchpoints and catches as text in the settings. stopped() raises stoppedNow, gives up the event
 * mutex and sleeps on word until go(), passUntilRestart() or shutdown() leaves an order or closes;
 * then it takes the event mutex back and tells the Debugger how to go on. Where both mutexes are
 * held, the event mutex comes first and m second. Items become text in itemText() and come back
 * through addItem(), so a change of the format has to be made in both.
 */
#include "host/qt/debugcontrol.h"

#include "host/common/eventmutex.h"
#include "main/taviko.h"
#include "memory/memory.h"

#include <QFileInfo>
#include <QSettings>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

const QString pathKey = QStringLiteral("path");
const QString itemsKey = QStringLiteral("items");

std::string hex6(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06x", static_cast<unsigned>(v));
    return text;
}

// By label where there is one: the label survives the program being assembled again.
std::string location(const Debugger& d, uint32_t address) {
    // A label is used only when it parses back to the same address; otherwise the saved item would
    // come back somewhere else, and the plain number is kept instead.
    const std::string label = d.describe(address);
    return label.empty() || d.parseAddress(label) != address ? hex6(address) : label;
}

} // namespace

DebugControl::DebugControl(Taviko& machine, EventMutex& mutex, QSettings& settings, Locked locked,
                           std::function<void()> resumed)
    : machine(machine), mutex(mutex), settings(settings), lock(std::move(locked)),
      resumed(std::move(resumed)), calls(std::make_unique<CallLog>(machine)) {
    // Lines are made from the first look on: a line a call costs a program that calls a service
    // every few instructions some 5 % of a core.
    calls->setOn(false);
    // The log has to be in place before the Debugger is made, which chains the observer it finds.
    machine.setCallObserver(calls.get());
    debugger = std::make_unique<Debugger>(machine); // chains the call log after itself
    debugger->setListener(this);
    calls->setListener([this](const std::string& line) {
        const std::lock_guard<std::mutex> hold(m);
        newCalls.push_back(QString::fromStdString(line));
        // Lines nobody takes stay bounded: with 2000 kept, the 2001st pushes out the oldest.
        if (newCalls.size() > keptCalls) {
            newCalls.pop_front();
        }
    });
    const int n = settings.beginReadArray(QLatin1String(settingsArray));
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        saved.insert(settings.value(pathKey).toString(), settings.value(itemsKey).toStringList());
    }
    settings.endArray();
}

DebugControl::~DebugControl() {
    debugger.reset(); // gives the machine its call log back
    // The log is destroyed with the members after this body, so the machine must have let go of it
    // by then.
    machine.setCallObserver(nullptr);
}

bool DebugControl::isStopped() const {
    const std::lock_guard<std::mutex> hold(m);
    return stoppedNow;
}

std::optional<DebugStop> DebugControl::lastStop() const {
    const std::lock_guard<std::mutex> hold(m);
    return stop;
}

uint64_t DebugControl::stopCount() const {
    const std::lock_guard<std::mutex> hold(m);
    return stops;
}

bool DebugControl::isShutDown() const {
    const std::lock_guard<std::mutex> hold(m);
    return closing;
}

QString DebugControl::programPath() const {
    const std::lock_guard<std::mutex> hold(m);
    return program;
}

void DebugControl::startCallLog() {
    lock([this] { calls->setOn(true); });
}

QStringList DebugControl::takeCalls() {
    const std::lock_guard<std::mutex> hold(m);
    QStringList lines(newCalls.begin(), newCalls.end());
    newCalls.clear();
    return lines;
}

// An order is dropped when nothing is stopped, so a late key press cannot answer the next stop. A
// second order given before the thread wakes replaces the first.
void DebugControl::go(Go how) {
    {
        const std::lock_guard<std::mutex> hold(m);
        if (!stoppedNow) {
            return;
        }
        order = how;
    }
    word.notify_all();
}

void DebugControl::pause() {
    lock([this] {
        // isShutDown() locks m itself, so m must not be held here: a std::mutex cannot be locked
        // twice by one thread.
        if (!isShutDown()) {
            debugger->pause();
        }
    });
}

void DebugControl::passUntilRestart() {
    lock([this] {
        const std::lock_guard<std::mutex> hold(m);
        // Remembers the present start count; stopped() lets stops pass while the count is the
        // same. Asked for at count 3, stops pass during start 3 and are kept again from start 4.
        passing = machine.getProgramStarts();
        if (stoppedNow) {
            order = Go::Continue;
        }
    });
    word.notify_all();
}

void DebugControl::shutdown() {
    {
        const std::lock_guard<std::mutex> hold(m);
        // Set before the event mutex is asked for below, so no new stop can begin to wait while
        // removeAll() is still to come.
        closing = true;
    }
    word.notify_all();
    // Disarmed, the rest of the run (a program's grace period) takes the fast loop.
    lock([this] { removeAll(); });
}

// Entered and left with the event mutex held; in between it is free for as long as the GUI takes
// to answer.
void DebugControl::stopped(const DebugStop& s) {
    {
        const std::lock_guard<std::mutex> hold(m);
        if (closing) {
            return;
        }
        // An empty optional equals no number, so with nothing to pass over this test is false.
        if (passing == machine.getProgramStarts()) {
            debugger->resume();
            return;
        }
        passing.reset();
        stop = s;
        ++stops;
        stoppedNow = true;
        // An order left from before must not answer this stop.
        order.reset();
    }
    // m is released by now, so a slot may call isStopped() or lastStop(), which lock it.
    Q_EMIT stoppedAt();
    std::optional<Go> how;
    // Set before the event mutex is given up and cleared after it is back, so whoever holds the
    // mutex in between reads true.
    inSlice = true;
    mutex.unlock();
    {
        std::unique_lock<std::mutex> hold(m);
        // The condition is tested before sleeping, so an order given between the signal and this
        // line is not lost, and a wake-up without an order goes back to sleep.
        word.wait(hold, [this] { return order.has_value() || closing; });
        // Closing wins over an order; no order counts as Continue below.
        how = closing ? std::nullopt : order;
        order.reset();
        stoppedNow = false;
    }
    // Taken with m released: passUntilRestart() holds the event mutex while it asks for m, and the
    // two threads would otherwise wait for each other.
    mutex.lock();
    inSlice = false;
    switch (how.value_or(Go::Continue)) {
    case Go::Continue:
        debugger->resume();
        break;
    case Go::Step:
        debugger->step();
        break;
    case Go::Over:
        debugger->stepOver();
        break;
    case Go::Out:
        debugger->stepOut();
        break;
    }
    if (resumed) {
        resumed();
    }
    Q_EMIT runningAgain();
}

// The numbers are gathered first, so no list is walked while remove() takes entries out of it.
// Needs the event mutex.
void DebugControl::removeAll() {
    std::vector<int> numbers;
    for (const Debugger::Breakpoint& b : debugger->breakpoints()) {
        numbers.push_back(b.number);
    }
    for (const Debugger::Watchpoint& w : debugger->watchpoints()) {
        numbers.push_back(w.number);
    }
    for (const Debugger::Catch& c : debugger->catches()) {
        numbers.push_back(c.number);
    }
    for (const int n : numbers) {
        debugger->remove(n);
    }
}

void DebugControl::programLoaded(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    SymbolTable symbols;
    std::string ignored; // no symbol file: addresses only
    if (!symbols.read(
            std::filesystem::path(absolute.toStdString()).replace_extension(".sym").string(),
            &ignored)) {
        symbols = SymbolTable();
    }
    // The symbols go in before the items are parsed, since an item such as "break start+0x4" finds
    // its address through them.
    debugger->setSymbols(std::move(symbols));
    // Neither this nor the adding below calls save(), so the stored list stays whole, including
    // items whose label is gone, until the user next changes something; then just what is set is
    // stored.
    removeAll(); // the last program's
    QStringList items;
    {
        const std::lock_guard<std::mutex> hold(m);
        program = absolute;
        items = saved.value(absolute);
    }
    for (const QString& item : items) {
        std::string ignoredError; // an item whose label is gone stays out
        addItem(*debugger, item.toStdString(), &ignoredError);
    }
    Q_EMIT programChanged();
}

// Works in three steps: the texts are made with the event mutex held, put into saved under m, and
// written to the settings from a copy with neither held.
void DebugControl::save() {
    QStringList items;
    lock([&] {
        for (const Debugger::Breakpoint& b : debugger->breakpoints()) {
            items << QString::fromStdString(itemText(*debugger, b));
        }
        for (const Debugger::Watchpoint& w : debugger->watchpoints()) {
            items << QString::fromStdString(itemText(*debugger, w));
        }
        for (const Debugger::Catch& c : debugger->catches()) {
            items << QString::fromStdString(itemText(c));
        }
    });
    QHash<QString, QStringList> all;
    {
        const std::lock_guard<std::mutex> hold(m);
        if (program.isEmpty()) {
            return;
        }
        // A program without items loses its entry, so the array does not fill up with empty lists.
        if (items.isEmpty()) {
            saved.remove(program);
        } else {
            saved.insert(program, items);
        }
        all = saved;
    }
    // Removed first, because writing a shorter array over a longer one would leave the old entries
    // behind: of three programs cut to two, the third's keys would stay.
    settings.remove(QLatin1String(settingsArray));
    settings.beginWriteArray(QLatin1String(settingsArray), static_cast<int>(all.size()));
    int i = 0;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        settings.setArrayIndex(i++);
        settings.setValue(pathKey, it.key());
        settings.setValue(itemsKey, it.value());
    }
    settings.endArray();
}

std::string DebugControl::itemText(const Debugger& d, const Debugger::Breakpoint& b) {
    return "break " + location(d, b.address) + (b.condition ? " if " + b.condition->text : "");
}

std::string DebugControl::itemText(const Debugger& d, const Debugger::Watchpoint& w) {
    const char* kind = w.access == Debugger::Access::Read    ? "r"
                       : w.access == Debugger::Access::Write ? "w"
                                                             : "rw";
    return std::string("watch ") + kind + " " + location(d, w.address) + ":" +
           std::to_string(w.length);
}

std::string DebugControl::itemText(const Debugger::Catch& c) {
    switch (c.kind) {
    case Debugger::Catch::Kind::Fault:
        return "catch fault";
    case Debugger::Catch::Kind::End:
        return "catch end";
    case Debugger::Catch::Kind::Call:
        break;
    }
    char number[16];
    std::snprintf(number, sizeof number, "0x%x", static_cast<unsigned>(c.call));
    return std::string("catch call ") + ServiceCalls::groupName(c.group) + " " + number;
}

namespace {

// "catch fault", "catch end", "catch call NAME", "catch call N", "catch call GROUP N".
bool addCatch(Debugger& d, const std::string& text, std::string* error) {
    std::istringstream in(text);
    std::vector<std::string> w;
    for (std::string word; in >> word;) {
        w.push_back(word);
    }
    // w[0] is the word "catch" itself, so "catch fault" has two words and "catch call ravuz 0x3f"
    // four.
    if (w.size() == 2 && (w[1] == "fault" || w[1] == "end")) {
        d.addCatch(w[1] == "fault" ? Debugger::Catch::Kind::Fault : Debugger::Catch::Kind::End);
        return true;
    }
    if (w.size() < 3 || w.size() > 4 || w[1] != "call") {
        *error = "catch call N|NAME, catch call GROUP N, catch fault or catch end";
        return false;
    }
    const auto call = d.parseCall({w.begin() + 2, w.end()}, error);
    if (!call) {
        return false;
    }
    d.addCatch(Debugger::Catch::Kind::Call, call->group, call->number);
    return true;
}

} // namespace

// The debugger is changed only after the whole text has parsed, so a refused item leaves nothing
// behind.
bool DebugControl::addItem(Debugger& d, const std::string& text, std::string* error) {
    if (text.rfind("catch ", 0) == 0) {
        return addCatch(d, text, error);
    }
    if (text.rfind("break ", 0) == 0) {
        const std::string rest = text.substr(6);
        // The first " if " divides place from condition. In "start if d0 == 1" it is at 5, so the
        // place is "start" and the condition starts at 9, "d0 == 1". Without one, substr takes the
        // whole rest as the place.
        const std::size_t at = rest.find(" if ");
        const std::string where = rest.substr(0, at);
        const auto address = d.parseAddress(where);
        if (!address) {
            *error = "no address or label '" + where + "'";
            return false;
        }
        std::optional<Debugger::Condition> condition;
        if (at != std::string::npos) {
            condition = d.parseCondition(rest.substr(at + 4), error);
            if (!condition) {
                return false;
            }
        }
        d.addBreakpoint(*address, condition);
        return true;
    }
    if (text.rfind("watch ", 0) == 0) {
        const std::string rest = text.substr(6);
        // "rw 0x009000:16" splits at 2 into "rw" and "0x009000:16", then at the colon into address
        // and length. Without a colon one byte is watched.
        const std::size_t space = rest.find(' ');
        const std::string kind = rest.substr(0, space);
        const std::string range = space == std::string::npos ? "" : rest.substr(space + 1);
        const std::size_t colon = range.find(':');
        const auto address = d.parseAddress(range.substr(0, colon));
        const auto length = colon == std::string::npos ? std::optional<uint32_t>(1)
                                                       : d.parseAddress(range.substr(colon + 1));
        // The order of the tests matters: the address is known to be below Memory::size before it
        // is subtracted, so the difference cannot wrap, as address plus length could. An address
        // 16 bytes before the end takes lengths 1 to 16.
        if ((kind != "r" && kind != "w" && kind != "rw") || !address || !length || *length == 0 ||
            *address >= Memory::size || *length > Memory::size - *address) {
            *error = "watch r|w|rw ADDR[:LEN] within memory";
            return false;
        }
        d.addWatchpoint(*address, *length,
                        kind == "r"   ? Debugger::Access::Read
                        : kind == "w" ? Debugger::Access::Write
                                      : Debugger::Access::ReadWrite);
        return true;
    }
    *error = "neither break, watch nor catch";
    return false;
}
