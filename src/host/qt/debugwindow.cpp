/*
 * Shows the state of the machine and the debugger, and turns keys, clicks and typed text into
 * requests to DebugControl. The machine and the Debugger are reached inside control.locked(), and
 * a change ends in refresh(), which fills the views again from the machine instead of patching
 * them. Signals from the control and, while the program runs, a timer call refresh() too. Service
 * call lines go their own way: takeCalls() collects them in callLines and showCallLines() filters
 * them into the log. codeAtPc, codeAt and memoryBase remember between refreshes what the code and
 * memory views look at.
 */
#include "host/qt/debugwindow.h"

#include "cpu/cpu.h"
#include "host/qt/debugcontrol.h"
#include "host/qt/disassemblyview.h"
#include "host/qt/memoryview.h"
#include "host/qt/registersview.h"
#include "main/taviko.h"
#include "memory/memory.h"
#include "thread/thread.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

namespace {

constexpr int linesBefore = 12;
constexpr int linesAfter = 40;
constexpr int liveMs = 250;
// Compared by groupBox() with the group word of a log line, so these stay untranslated and spelt
// as the log spells them. The constructor makes one check box for each of the four.
constexpr const char* groupNames[] = {"tavsys", "bios", "lcd", "ravuz"};

// Padded to six digits: 0x1a4 gives "0x0001a4".
QString hex6(uint32_t v) {
    return QStringLiteral("0x%1").arg(v, 6, 16, QLatin1Char('0'));
}

// The address comes first and is followed by a space or the end. The call stack's double click
// relies on that when it cuts the address out of a row.
QString where(const Debugger& d, uint32_t address) {
    const std::string label = d.describe(address);
    return hex6(address) +
           (label.empty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromStdString(label)));
}

// The tool bar's entries and their keys, which work while the window has the focus.
struct BarKey {
    // The action's object name, by which action() finds it again.
    const char* name;
    // The English source text; tr() translates it where it is used, as this table is fixed at
    // compile time.
    const char* text;
    QKeyCombination key;
};
// Paired by position with the functions in the constructor, so an entry moved here must be moved
// there too. The static_assert there compares just the two sizes.
constexpr BarKey barKeys[] = {
    {"debugContinue", QT_TRANSLATE_NOOP("DebugWindow", "Continue"), Qt::Key_F5},
    {"debugPause", QT_TRANSLATE_NOOP("DebugWindow", "Pause"), Qt::Key_F6},
    {"debugStep", QT_TRANSLATE_NOOP("DebugWindow", "Step"), Qt::Key_F11},
    {"debugOver", QT_TRANSLATE_NOOP("DebugWindow", "Step Over"), Qt::Key_F10},
    {"debugOut", QT_TRANSLATE_NOOP("DebugWindow", "Step Out"), Qt::SHIFT | Qt::Key_F11},
};

// The thread the views show: the stopped one, else the main thread.
Thread* shownThread(DebugControl& c) {
    // Without a stopped thread this falls to the main thread, which is null once the program has
    // ended; callers must test for it.
    if (Thread* t = c.getDebugger().stoppedThread()) {
        return t;
    }
    return c.getMachine().getMainThread();
}

// The group word of a call log line: "slice 3 main: ravuz DOS_READ(...)".
QString groupOf(const QString& line) {
    // In "slice 3 main: ravuz DOS_READ(...)" the colon is at 12, so the group starts at 14 and
    // runs to the space at 19: "ravuz". A line without ": " has no group.
    const qsizetype colon = line.indexOf(QStringLiteral(": "));
    if (colon < 0) {
        return {};
    }
    const qsizetype from = colon + 2;
    return line.mid(from, line.indexOf(QLatin1Char(' '), from) - from);
}

} // namespace

DebugWindow::DebugWindow(DebugControl& control, QWidget* parent)
    : QWidget(parent, Qt::Window), control(control), state(new QLabel(this)),
      code(new DisassemblyView(this)), codeAddress(new QLineEdit(this)),
      registerView(new RegistersView(this)), memoryView(new MemoryView(this)),
      items(new QTreeWidget(this)), itemEdit(new QLineEdit(this)), itemError(new QLabel(this)),
      threads(new QTreeWidget(this)), stack(new QListWidget(this)), calls(new QPlainTextEdit(this)),
      tabs(new QTabWidget(this)), liveTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("Debug"));
    setWindowTitle(tr("Velmo: Debug"));
    state->setObjectName(QStringLiteral("debugState"));
    state->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* bar = new QToolBar(this);
    // Written this->control because the constructor's parameter of the same name hides the member
    // and is not captured.
    const std::function<void()> goes[] = {
        [this] { this->control.go(DebugControl::Go::Continue); },
        [this] { this->control.pause(); },
        [this] { this->control.go(DebugControl::Go::Step); },
        [this] { this->control.go(DebugControl::Go::Over); },
        [this] { this->control.go(DebugControl::Go::Out); },
    };
    static_assert(std::size(barKeys) == std::size(goes));
    for (std::size_t i = 0; i < std::size(barKeys); ++i) {
        const QString text = tr(barKeys[i].text);
        const QKeySequence keys(barKeys[i].key);
        QAction* a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(barKeys[i].name));
        a->setShortcut(keys);
        a->setToolTip(QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText)));
        connect(a, &QAction::triggered, this, goes[i]);
    }

    // The code, with an address to look at.
    codeAddress->setObjectName(QStringLiteral("codeAddress"));
    codeAddress->setPlaceholderText(tr("address or label; empty: pc"));
    connect(codeAddress, &QLineEdit::returnPressed, this, [this] {
        // An empty error means success, and then both the tool tip and the red colour of an
        // earlier mistake are cleared.
        const QString error = showCodeAt(codeAddress->text().trimmed());
        codeAddress->setToolTip(error);
        codeAddress->setStyleSheet(error.isEmpty() ? QString() : QStringLiteral("color: #c00000"));
    });
    connect(code, &DisassemblyView::toggleBreakpoint, this, &DebugWindow::toggleBreakpoint);
    auto* codeBox = new QWidget(this);
    auto* codeLayout = new QVBoxLayout(codeBox);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    auto* codeBar = new QHBoxLayout;
    codeBar->addWidget(new QLabel(tr("Code at:"), codeBox));
    codeBar->addWidget(codeAddress, 1);
    codeLayout->addLayout(codeBar);
    codeLayout->addWidget(code);

    connect(registerView, &RegistersView::edited, this, &DebugWindow::setRegister);
    connect(memoryView, &MemoryView::poke, this, &DebugWindow::poke);
    connect(memoryView, &MemoryView::addressAsked, this, &DebugWindow::showMemoryAt);
    connect(memoryView, &MemoryView::followChanged, this, &DebugWindow::refresh);

    // Breakpoints and watchpoints.
    auto* itemBox = new QWidget(this);
    items->setObjectName(QStringLiteral("breakpoints"));
    items->setHeaderLabels({tr("#"), tr("What"), tr("Where"), tr("Condition"), tr("Hits")});
    items->setRootIsDecorated(false);
    itemEdit->setObjectName(QStringLiteral("itemEdit"));
    itemEdit->setPlaceholderText(tr("break LABEL|ADDR [if d0 == 1] or watch [r|w|rw] ADDR[:LEN]"));
    itemError->setObjectName(QStringLiteral("itemError"));
    itemError->setStyleSheet(QStringLiteral("color: #c00000"));
    auto* addButton = new QPushButton(tr("&Add"), itemBox);
    auto* removeButton = new QPushButton(tr("&Remove"), itemBox);
    // Shared by the Return key and the Add button. Text that was refused stays in the field to be
    // corrected.
    const auto addTyped = [this] {
        const QString error = addItem(itemEdit->text().trimmed());
        itemError->setText(error);
        if (error.isEmpty()) {
            itemEdit->clear();
        }
    };
    connect(itemEdit, &QLineEdit::returnPressed, this, addTyped);
    connect(addButton, &QPushButton::clicked, this, addTyped);
    connect(removeButton, &QPushButton::clicked, this, [this] {
        // Nothing is selected when this is null. Column 0 holds the debugger's own number of the
        // item, which is what removeItem() needs.
        if (QTreeWidgetItem* i = items->currentItem()) {
            removeItem(i->text(0).toInt());
        }
    });
    auto* itemLayout = new QVBoxLayout(itemBox);
    itemLayout->addWidget(items);
    auto* itemBar = new QHBoxLayout;
    itemBar->addWidget(itemEdit, 1);
    itemBar->addWidget(addButton);
    itemBar->addWidget(removeButton);
    itemLayout->addLayout(itemBar);
    itemLayout->addWidget(itemError);

    threads->setObjectName(QStringLiteral("threads"));
    threads->setHeaderLabels({tr("Thread"), tr("At"), tr("State")});
    threads->setRootIsDecorated(false);
    stack->setObjectName(QStringLiteral("callStack"));
    stack->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    stack->setToolTip(tr("Best effort: return addresses found on the stack"));
    // A row reads "#0 0x0001a4 (label)", so the second word is the address.
    connect(stack, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* i) { showCodeAt(i->text().section(QLatin1Char(' '), 1, 1)); });

    // The call log, filtered by group.
    auto* callBox = new QWidget(this);
    calls->setObjectName(QStringLiteral("callLog"));
    calls->setReadOnly(true);
    calls->setLineWrapMode(QPlainTextEdit::NoWrap);
    calls->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* callLayout = new QVBoxLayout(callBox);
    auto* groupBar = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        groups[i] = new QCheckBox(QString::fromLatin1(groupNames[i]), callBox);
        // Checked before the signal is connected, so building the window does not run
        // showCallLines() once a box.
        groups[i]->setChecked(true);
        connect(groups[i], &QCheckBox::toggled, this, &DebugWindow::showCallLines);
        groupBar->addWidget(groups[i]);
    }
    groupBar->addStretch(1);
    auto* clearCalls = new QPushButton(tr("&Clear"), callBox);
    connect(clearCalls, &QPushButton::clicked, this, [this] {
        // Empties the window's own lines; calls served later still arrive through takeCalls().
        callLines.clear();
        showCallLines();
    });
    groupBar->addWidget(clearCalls);
    callLayout->addLayout(groupBar);
    callLayout->addWidget(calls);

    tabs->addTab(memoryView, tr("&Memory"));
    tabs->addTab(itemBox, tr("&Breakpoints"));
    tabs->addTab(threads, tr("&Threads"));
    tabs->addTab(stack, tr("Call &Stack"));
    tabs->addTab(callBox, tr("Service &Calls"));

    auto* right = new QSplitter(Qt::Vertical, this);
    right->addWidget(registerView);
    right->addWidget(tabs);
    right->setStretchFactor(1, 1);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(codeBox);
    split->addWidget(right);
    split->setSizes({420, 680}); // the memory view's hex and text side by side

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(state);
    layout->addWidget(split, 1);
    resize(1100, 700);

    // The signals are raised off the GUI thread and arrive queued, so a stop may be over by the
    // time refresh() runs. It therefore asks the control for the present state and takes nothing
    // from the signal.
    connect(&control, &DebugControl::stoppedAt, this, &DebugWindow::refresh);
    connect(&control, &DebugControl::runningAgain, this, &DebugWindow::refresh);
    connect(&control, &DebugControl::programChanged, this, &DebugWindow::refresh);
    // Running, the views follow the machine a few times a second; the call log always.
    liveTimer->setInterval(liveMs);
    connect(liveTimer, &QTimer::timeout, this, [this] {
        takeCalls();
        // In a stop the views are refreshed by the signals and by the user's own changes. A timed
        // refresh would clear and rebuild the lists four times a second while they are being read.
        if (!this->control.isStopped()) {
            refresh();
        }
    });
    refresh();
}

// Null for a group that has no box, which showCallLines() takes as a line to show.
QCheckBox* DebugWindow::groupBox(const QString& group) const {
    for (QCheckBox* b : groups) {
        if (b->text() == group) {
            return b;
        }
    }
    return nullptr;
}

// Built from barKeys, so the list of keys cannot drift from the tool bar. F9 is not in that table,
// so a change of that key has to be made here as well.
std::vector<std::pair<QString, QString>> DebugWindow::keyRows() {
    std::vector<std::pair<QString, QString>> rows;
    for (const BarKey& k : barKeys) {
        rows.emplace_back(tr(k.text), QKeySequence(k.key).toString(QKeySequence::NativeText));
    }
    rows.emplace_back(tr("Set or clear a breakpoint"),
                      QKeySequence(Qt::Key_F9).toString(QKeySequence::NativeText));
    return rows;
}

// Null for a name no action has. updateActions() uses the result untested, so its names must be
// those in barKeys.
QAction* DebugWindow::action(const QString& name) const {
    return findChild<QAction*>(name);
}

QString DebugWindow::stateText() const {
    return state->text();
}

void DebugWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    liveTimer->start();
    // Fills the views at once instead of after the timer's first 250 ms.
    refresh();
}

void DebugWindow::closeEvent(QCloseEvent* e) {
    // Nobody would see the stop: the program goes on (a later stop opens the window again).
    control.go(DebugControl::Go::Continue);
    liveTimer->stop();
    e->accept();
}

void DebugWindow::refresh() {
    // Outside the lock, since the call lines have a mutex of their own; the machine is held still
    // just while the views are filled.
    takeCalls();
    control.locked([this] { refreshLocked(); });
    updateActions();
}

void DebugWindow::updateActions() {
    const bool stopped = control.isStopped();
    for (const char* name : {"debugContinue", "debugStep", "debugOver", "debugOut"}) {
        action(QString::fromLatin1(name))->setEnabled(stopped);
    }
    action(QStringLiteral("debugPause"))->setEnabled(!stopped);
}

// Needs the event mutex. Everything is read under one hold, so registers, code, memory and threads
// show the same moment.
void DebugWindow::refreshLocked() {
    Debugger& d = control.getDebugger();
    Taviko& machine = control.getMachine();
    const bool stopped = control.isStopped();
    Thread* t = shownThread(control);
    const auto last = control.lastStop();
    // The last stop stays recorded after the program has gone on, so its presence alone does not
    // mean stopped.
    if (stopped && last) {
        state->setText(tr("Stopped at %1 in %2: %3")
                           .arg(where(d, last->pc), QString::fromStdString(last->threadName),
                                QString::fromStdString(last->reason)));
    } else if (control.programPath().isEmpty()) {
        state->setText(tr("No program"));
    } else {
        state->setText(t != nullptr ? tr("Running") : tr("Ended"));
    }

    const unsigned char* ram = machine.getMemory().data();
    // A copy. With no thread left a default Register stands in, so the code and memory parts below
    // can read r without a test.
    const Register r = t != nullptr ? t->getCpu().registers : Register{};
    registerView->setRegisters(r, stopped && t != nullptr);

    std::vector<uint32_t> breaks;
    for (const Debugger::Breakpoint& b : d.breakpoints()) {
        breaks.push_back(b.address);
    }
    const uint32_t at = codeAtPc ? r.pc : codeAt;
    // Running, the listing stays where it is while pc is on it.
    if (stopped || !codeAtPc || code->rowOf(at) < 0 || code->lines().empty()) {
        // The listing is made anew in a stop, for an address the user chose, when pc has left the
        // rows shown, and when there are none yet.
        code->setLines(DisassemblyView::disassemble(ram, Memory::size, at, d.symbols(), linesBefore,
                                                    linesAfter),
                       t != nullptr ? std::optional<uint32_t>(r.pc) : std::nullopt, breaks);
    } else {
        code->setLines(code->lines(), r.pc, breaks, false); // where the user scrolled to
    }

    // memoryView->follow() names a register, and its value moves the view along at each refresh.
    // With no thread the last base stays.
    if (const QString f = memoryView->follow(); !f.isEmpty() && t != nullptr) {
        memoryBase = RegistersView::value(r, f);
    }
    // A followed register can hold a value beyond memory, so the base is held to the last byte and
    // the length cut to what remains: a base of Memory::size - 1 shows one byte.
    const uint32_t base = std::min<uint32_t>(memoryBase, Memory::size - 1);
    const uint32_t length = std::min<uint32_t>(MemoryView::rows * MemoryView::bytesPerRow,
                                               static_cast<uint32_t>(Memory::size) - base);
    // While the field has the focus the user may be typing in it, and a refresh must not overwrite
    // that.
    if (!memoryView->addressEdit()->hasFocus()) {
        memoryView->addressEdit()->setText(where(d, base));
    }
    // QByteArray copies the bytes here, so the view does not read the machine's memory after the
    // lock is gone.
    memoryView->setBytes(base, QByteArray(reinterpret_cast<const char*>(ram + base),
                                          static_cast<qsizetype>(length)));

    // Clearing the tree destroys its items, so the selection is carried over by number; 0 stands
    // for none.
    const int selected =
        items->currentItem() != nullptr ? items->currentItem()->text(0).toInt() : 0;
    items->clear();
    // The number is kept beside the cells so that rows sort by value: as text, "10" would come
    // before "9".
    struct Row {
        int number;
        QStringList cells;
    };
    std::vector<Row> rows;
    for (const Debugger::Breakpoint& b : d.breakpoints()) {
        rows.push_back({b.number,
                        {QString::number(b.number), tr("break"), where(d, b.address),
                         b.condition ? QString::fromStdString(b.condition->text) : QString(),
                         QString::number(b.hits)}});
    }
    for (const Debugger::Watchpoint& w : d.watchpoints()) {
        const QString kind = w.access == Debugger::Access::Read    ? QStringLiteral("r")
                             : w.access == Debugger::Access::Write ? QStringLiteral("w")
                                                                   : QStringLiteral("rw");
        rows.push_back(
            {w.number,
             {QString::number(w.number), tr("watch %1").arg(kind),
              tr("%1, %n byte(s)", nullptr, static_cast<int>(w.length)).arg(where(d, w.address)),
              QString(), QString::number(w.hits)}});
    }
    for (const Debugger::Catch& c : d.catches()) {
        // Cut after "catch " the text becomes "call ravuz 0x3f" for the Where column.
        const std::string text = DebugControl::itemText(c); // "catch call ravuz 0x3f"
        rows.push_back({c.number,
                        {QString::number(c.number), tr("catch"),
                         QString::fromStdString(text.substr(std::string("catch ").size())),
                         QString(), QString::number(c.hits)}});
    }
    // remove() is given a bare number whatever the kind, so the three kinds share one numbering
    // and are merged by it.
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.number < b.number; });
    for (const Row& row : rows) {
        auto* item = new QTreeWidgetItem(items, row.cells);
        if (row.number == selected) {
            items->setCurrentItem(item);
        }
    }

    threads->clear();
    for (Thread* each : machine.getThreads()) {
        auto* item = new QTreeWidgetItem(
            threads, {QString::fromStdString(d.threadName(each->getId())),
                      where(d, each->getCpu().registers.pc),
                      QString::fromLatin1(Debugger::stateName(*each->getState()))});
        // Bold marks the thread whose registers, code and stack the other views show.
        if (each == t) {
            QFont bold = item->font(0);
            bold.setBold(true);
            for (int c = 0; c < 3; ++c) {
                item->setFont(c, bold);
            }
        }
    }

    stack->clear();
    if (t != nullptr) {
        int frame = 0;
        for (const uint32_t v : d.callStack(*t)) {
            // The double click handler reads the address as the second word of this text, so the
            // frame number must stay a single word.
            stack->addItem(QStringLiteral("#%1 ").arg(frame++) + where(d, v));
        }
    }
}

void DebugWindow::takeCalls() {
    const QStringList fresh = control.takeCalls();
    // Without new lines the text is left alone; setting it again at each tick would throw the
    // user's scroll position back to the end.
    if (fresh.isEmpty()) {
        return;
    }
    callLines.insert(callLines.end(), fresh.begin(), fresh.end());
    // The control bounds just the lines not yet taken, so the window needs its own limit: 1990
    // lines and 30 new ones make 2020, and the 20 oldest go.
    while (callLines.size() > DebugControl::keptCalls) {
        callLines.pop_front();
    }
    showCallLines();
}

// Rebuilds the text from all the lines kept, so ticking a group again brings back its earlier
// lines too.
void DebugWindow::showCallLines() {
    QStringList shown;
    for (const QString& line : callLines) {
        const QString group = groupOf(line);
        const QCheckBox* box = groupBox(group);
        // A line whose group has no box is shown, since no box could bring it back.
        if (box == nullptr || box->isChecked()) {
            shown << line;
        }
    }
    calls->setPlainText(shown.join(QLatin1Char('\n')));
    calls->moveCursor(QTextCursor::End);
}

void DebugWindow::toggleBreakpoint(uint32_t address) {
    control.locked([&] {
        Debugger& d = control.getDebugger();
        for (const Debugger::Breakpoint& b : d.breakpoints()) {
            if (b.address == address) {
                d.remove(b.number);
                // Leaves the loop at once, because b refers to an entry that has just been
                // removed. It returns from the lambda alone, so save() and refresh() still run.
                return;
            }
        }
        d.addBreakpoint(address);
    });
    control.save();
    refresh();
}

// Returns the message to show, or an empty string when the item was added.
QString DebugWindow::addItem(const QString& text) {
    if (text.isEmpty()) {
        return tr("What to add?");
    }
    std::string command = text.toStdString();
    if (!text.startsWith(QStringLiteral("break ")) && !text.startsWith(QStringLiteral("watch ")) &&
        !text.startsWith(QStringLiteral("catch "))) {
        // A bare place is taken as a breakpoint: "start if d0 == 1" becomes "break start if d0 ==
        // 1".
        command = "break " + command;
    } else if (text.startsWith(QStringLiteral("watch ")) &&
               !QStringList{QStringLiteral("r"), QStringLiteral("w"), QStringLiteral("rw")}
                    .contains(text.section(QLatin1Char(' '), 1, 1))) {
        // DebugControl::addItem() wants a kind, so one is put in after the six characters of
        // "watch ": "watch 0x9000:16" becomes "watch w 0x9000:16".
        command = "watch w " + command.substr(6); // writes, as on the command line
    }
    std::string error;
    bool ok = false;
    control.locked([&] { ok = DebugControl::addItem(control.getDebugger(), command, &error); });
    // Nothing was added, so the stored items and the views are left as they are.
    if (!ok) {
        return QString::fromStdString(error);
    }
    control.save();
    refresh();
    return {};
}

void DebugWindow::removeItem(int number) {
    control.locked([&] { control.getDebugger().remove(number); });
    control.save();
    refresh();
}

QString DebugWindow::showCodeAt(const QString& text) {
    if (text.isEmpty()) {
        // An empty text makes the listing follow pc again.
        codeAtPc = true;
        refresh();
        return {};
    }
    std::optional<uint32_t> a;
    // Parsed under the lock because labels come from the debugger's symbols, which a load on
    // another thread replaces.
    control.locked([&] { a = control.getDebugger().parseAddress(text.toStdString()); });
    // Keeps codeAt below Memory::size. A refused text leaves the listing where it was.
    if (!a || *a >= Memory::size) {
        return tr("No address or label '%1'").arg(text);
    }
    codeAtPc = false;
    codeAt = *a;
    refresh();
    return {};
}

void DebugWindow::showMemoryAt(const QString& text) {
    std::optional<uint32_t> a;
    control.locked([&] { a = control.getDebugger().parseAddress(text.toStdString()); });
    // Text that names no place in memory changes nothing; the refresh below then puts the address
    // really shown back in the field.
    if (a && *a < Memory::size) {
        // Following has to end here, or the next refresh would set memoryBase back to the
        // register's value.
        memoryView->setFollow(QString());
        memoryBase = *a;
    }
    // refreshLocked() leaves the field alone while it has the focus, so the focus must go before
    // the refresh can write the address there.
    memoryView->addressEdit()->clearFocus();
    refresh();
}

void DebugWindow::setRegister(const QString& name, uint32_t value) {
    control.locked([&] {
        // Only the stopped thread's: a running one would overwrite it at once.
        if (!control.isStopped()) {
            return;
        }
        // Null when no thread is held by the debugger; the edit is then dropped, and the refresh
        // shows the registers as they are.
        if (Thread* t = control.getDebugger().stoppedThread()) {
            RegistersView::setValue(t->getCpu().registers, name, value);
        }
    });
    refresh();
}

// Works on a running machine as well as a stopped one, unlike setRegister(). The bytes are written
// one at a time through the debugger.
void DebugWindow::poke(uint32_t address, const QByteArray& bytes) {
    control.locked([&] {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uint32_t a = address + static_cast<uint32_t>(i);
            // Tested for each byte, so a run that crosses the end of memory is written up to the
            // last byte and the rest is dropped.
            if (a < Memory::size) {
                control.getDebugger().poke(a, static_cast<unsigned char>(bytes[i]), 1);
            }
        }
    });
    refresh();
}
