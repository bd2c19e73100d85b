/*
 * Drives the desktop window's debugger from the GUI side while small assembled programs run on the
 * emulation thread. Most tests follow one path: withSymbols builds a program and its symbols,
 * loadStopped loads it and sets breakpoints, start() lets the emulation run, and stoppedAt waits
 * for the stop to reach both the control and the window. Actions, cell edits and clicks are then
 * sent as a user would send them, and registers and memory are read back to see their effect.
 * Because two threads are involved, results that come from the running program are waited for, and
 * debugger state is read inside held(). Two further groups check the memory view's text conversion
 * and the disassembly listing without a window.
 */
#include "desktopfixture.h"

#include "cpu/cpu.h"
#include "host/qt/debugcontrol.h"
#include "host/qt/debugwindow.h"
#include "host/qt/disassemblyview.h"
#include "host/qt/memoryview.h"
#include "host/qt/qtelcd.h"
#include "host/qt/registersview.h"
#include "host/qt/statemenu.h"
#include "isa/symboltable.h"
#include "main/debugger.h"
#include "thread/thread.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>

#include <atomic>
#include <fstream>
#include <sstream>
#include <tuple>

namespace {

// start calls sub twice and stores d0 after each call: 2 at 0x9000, 3 at 0x9002.
constexpr const char* calling = ".org 0x8000\n"
                                "start:  mov 1,d0\n"
                                "call1:  jsr sub\n"
                                "after:  mov d0,(0x9000)\n"
                                "again:  jsr sub\n"
                                "done:   mov d0,(0x9002)\n"
                                "spin:   bra spin\n"
                                "sub:    add 1,d0\n"
                                "        rts\n"
                                "        .org 0x9100\n"
                                "data:   .ascii \"Velmo\"\n";

// Adds program building, stop waiting and register access to the desktop fixture. A test calls
// make() first, since the helpers reach everything through window, and loads its program before
// start() when a breakpoint has to catch the first instructions.
class Debugging : public DesktopFixture {
public:
    // An .exf of source and its .sym beside it, as velmo-as writes them.
    std::string withSymbols(const std::string& name, const std::string& source) {
        // Failures here are EXPECTs, because a function that returns a value cannot use ASSERT; a
        // source that does not assemble is reported with its first error and the helper carries
        // on.
        Assembler as;
        EXPECT_TRUE(as.assembleText(source)) << (as.errors().empty() ? "" : as.errors()[0]);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(as.exf("start", &bytes));
        SymbolTable symbols;
        for (const auto& [label, address] : as.labels()) {
            symbols.add(label, address);
            labels[label] = address;
        }
        // The name is cut at its last dot, so calls.exf gets calls.sym in the same directory. The
        // symbols are written before the program, so both are in place when the path is returned.
        root.write(name.substr(0, name.rfind('.')) + ".sym", symbols.text());
        return root.write(name, std::string(bytes.begin(), bytes.end()));
    }

    // Goes through window on each call, so it stays right after a test resets the window and makes
    // a new one.
    DebugControl& control() { return window->getDebugControl(); }

    // Showing comes first: the pointer is fetched only once showDebugger() has run, and callers
    // use it without a null check.
    DebugWindow* debugWindow() {
        window->showDebugger();
        return window->getDebugWindow();
    }

    // Loaded before the emulation thread runs, so that breakpoints are in place for its start.
    DebugWindow* loadStopped(const std::string& path, const QStringList& items) {
        // The order matters: the items name labels such as "start", which can be resolved only
        // once the program and its symbols are loaded.
        window->load(path.c_str());
        QApplication::processEvents();
        DebugWindow* w = debugWindow();
        for (const QString& item : items) {
            EXPECT_EQ(w->addItem(item), QString()) << item.toStdString();
        }
        // Each item must have been accepted, which addItem reports with an empty string; any other
        // answer is the error text and fails the test, though the window is still returned.
        return w;
    }

    // Until the machine stands at a stop at label, one after the first `after` stops, and the
    // window shows it.
    bool stoppedAt(const std::string& label, uint64_t after = 0) {
        // Uses at() and not [], so a misspelt label throws instead of being added with address 0
        // and waited for in vain.
        const uint32_t pc = labels.at(label);
        // The count is needed where the program stops twice at the same place. At spin, for
        // example, pc and the window's text are the same for both stops, and only a stopCount()
        // above the earlier one shows that the program has run in between.
        return waitUntil([&] {
            const auto s = control().lastStop();
            const DebugWindow* w = window->getDebugWindow();
            // The window too has taken the stop in.
            return control().isStopped() && control().stopCount() > after && s && s->pc == pc &&
                   w != nullptr && w->isVisible() &&
                   w->stateText().contains(QStringLiteral("at 0x%1").arg(pc, 6, 16, QChar('0')));
        });
    }

    // The action is looked up by its name, such as "debugStep", and triggered; the call does not
    // wait for the result, so a stoppedAt or waitUntil has to follow.
    void go(DebugWindow* w, const char* action) {
        w->action(QString::fromLatin1(action))->trigger();
    }

    // Returns a copy taken inside held(), so it can be compared after the program has gone on.
    // With no stopped thread it gives a default Register, so callers first make sure of a stop.
    Register stoppedRegisters() {
        return held([&] {
            Thread* t = control().getDebugger().stoppedThread();
            return t != nullptr ? t->getCpu().registers : Register{};
        });
    }

    // Reads a 16-bit value with the low byte first, as the program's mov to memory stores it:
    // bytes 03 00 give 3. The shift binds tighter than the or, so no brackets are needed.
    unsigned half(uint32_t address) { return byteAt(address) | byteAt(address + 1) << 8; }

    // Addresses from the programs assembled so far in this test. A label assembled again
    // overwrites its earlier address, so after two programs share a name only the later one's
    // address is here.
    std::map<std::string, uint32_t> labels;
};

// Follows d0 through both calls: 1 at call1, 2 after the first rts, 3 after the second. Each stop
// is awaited before the next action, since a step given while the program still runs would have
// nothing to step from.
TEST_F(Debugging, BreaksAtALabelThenStepsIntoOverAndOutOfCalls) {
    make();
    DebugWindow* w = loadStopped(withSymbols("calls.exf", calling), {QStringLiteral("start")});
    start();
    ASSERT_TRUE(stoppedAt("start"));
    // Three things are in the state text: the label at pc, the thread's name and the reason, here
    // the number of the first breakpoint set.
    EXPECT_TRUE(w->stateText().contains(QStringLiteral("(start) in main: breakpoint 1")))
        << w->stateText().toStdString();
    EXPECT_EQ(window->statusText(), QStringLiteral("Stopped in the debugger: calls.exf"));
    EXPECT_TRUE(window->titleText().startsWith(QStringLiteral("calls.exf (Stopped)")));
    // The listing at pc, with its label, the breakpoint and pc in the gutter.
    const int row = w->disassembly()->rowOf(labels["start"]);
    // rowOf gives a negative row for an address that is not listed, and item() would then return
    // null, so this has to be an ASSERT.
    ASSERT_GE(row, 0);
    EXPECT_EQ(w->disassembly()->item(row, DisassemblyView::Labels)->text(),
              QStringLiteral("start"));
    // The dot stands for the breakpoint and the triangle for pc; both are on this row because the
    // program stopped on its own breakpoint.
    EXPECT_EQ(w->disassembly()->item(row, DisassemblyView::Gutter)->text(),
              QStringLiteral("\u25cf\u25b6"));
    EXPECT_TRUE(w->disassembly()->item(row + 1, DisassemblyView::Text)->text().contains("sub"));

    go(w, "debugStep");
    ASSERT_TRUE(stoppedAt("call1"));
    go(w, "debugStep"); // into the call
    ASSERT_TRUE(stoppedAt("sub"));
    // Inside sub there are at least two frames. Row 1 is the caller, shown by the address it will
    // return to, which is the instruction after the jsr and so carries the label after.
    ASSERT_GE(w->callStack()->count(), 2);
    EXPECT_TRUE(w->callStack()->item(1)->text().contains(QStringLiteral("(after)")))
        << w->callStack()->item(1)->text().toStdString();
    // Runs the rest of sub and stops once its rts has returned. The add has been done by then, so
    // d0 is 1 + 1 = 2, but the store at after has not.
    go(w, "debugOut");
    ASSERT_TRUE(stoppedAt("after"));
    EXPECT_EQ(stoppedRegisters().d0, 2u);
    go(w, "debugStep");
    ASSERT_TRUE(stoppedAt("again"));
    // Had this gone into the call it would stop at sub, and the wait for done would fail. That d0
    // went from 2 to 3 shows the call was run and not skipped.
    go(w, "debugOver"); // the whole call as one step
    ASSERT_TRUE(stoppedAt("done"));
    EXPECT_EQ(stoppedRegisters().d0, 3u);
    go(w, "debugContinue");
    // The stop at done was before its store, so 0x9002 gets its 3 only when the program really
    // goes on.
    ASSERT_TRUE(waitUntil([&] { return half(0x9002) == 3; }));
    EXPECT_FALSE(control().isStopped());
    EXPECT_EQ(half(0x9000), 2u);
    // The window learns of the continue later than the control does, so its action is waited for
    // and not checked at once.
    EXPECT_TRUE(waitUntil([&] { return !w->action(QStringLiteral("debugStep"))->isEnabled(); }))
        << "running, no step";
}

TEST_F(Debugging, PauseStopsARunningProgramAndTheListingTogglesBreakpoints) {
    make();
    DebugWindow* w = loadStopped(withSymbols("calls.exf", calling), {});
    start();
    // The store to 0x9002 is the last instruction before the endless branch, so once the value is
    // there a pause can only land on spin.
    ASSERT_TRUE(waitUntil([&] { return half(0x9002) == 3; }));
    go(w, "debugPause");
    ASSERT_TRUE(stoppedAt("spin"));
    EXPECT_TRUE(w->stateText().endsWith(QStringLiteral(": paused")));
    // F9 on a row, then a click in the gutter: set, then cleared.
    DisassemblyView* code = w->disassembly();
    // F9 works on the current cell's row, so the cell is chosen before the key is sent.
    code->setCurrentCell(code->rowOf(labels["spin"]), DisassemblyView::Text);
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    QApplication::sendEvent(code, &f9);
    // The lambda returns the list by value, so the copy can be examined after held() has ended.
    const auto breaks = [&] { return held([&] { return control().getDebugger().breakpoints(); }); };
    ASSERT_EQ(breaks().size(), 1u);
    EXPECT_EQ(breaks()[0].address, labels["spin"]);
    // Taken before the continue: the breakpoint is hit again almost at once, and a later reading
    // could already include that stop.
    const uint64_t stops = control().stopCount();
    go(w, "debugContinue");
    ASSERT_TRUE(stoppedAt("spin", stops)); // the breakpoint, this time
    // stoppedAt looks only for the address, and the earlier pause left the same address in the
    // text, so it may be satisfied before the reason has changed from paused to breakpoint 1.
    EXPECT_TRUE(waitUntil([&] {
        return w->stateText().endsWith(QStringLiteral(": breakpoint 1"));
    })) << w->stateText().toStdString();
    // The same toggle as F9, now on an address that has a breakpoint, so it removes it.
    Q_EMIT code->cellClicked(code->rowOf(labels["spin"]), DisassemblyView::Gutter);
    EXPECT_TRUE(breaks().empty());
}

// The stop at after lies between the first add and its store, so an edit of d0 there shows up in
// both stored values.
TEST_F(Debugging, RegistersAndFlagsAreEditedWhileStoppedAndTakeEffect) {
    make();
    DebugWindow* w = loadStopped(withSymbols("calls.exf", calling), {QStringLiteral("after")});
    start();
    ASSERT_TRUE(stoppedAt("after"));
    QTableWidgetItem* d0 = w->registers()->item(QStringLiteral("d0"));
    ASSERT_TRUE(d0->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(d0->text(), QStringLiteral("0x000002"));
    d0->setText(QStringLiteral("0x42")); // as typed in the cell
    EXPECT_EQ(stoppedRegisters().d0, 0x42u);
    // Text that is no number leaves the register alone, and the cell goes back to the value the
    // register still has.
    d0->setText(QStringLiteral("not a number"));
    EXPECT_EQ(stoppedRegisters().d0, 0x42u);
    EXPECT_EQ(d0->text(), QStringLiteral("0x000042"));
    // Decimal is taken as well as hex, and shown back as hex: 4660 is 0x1234.
    w->registers()->item(QStringLiteral("a1"))->setText(QStringLiteral("4660"));
    EXPECT_EQ(stoppedRegisters().a1, 4660u);
    EXPECT_EQ(w->registers()->item(QStringLiteral("a1"))->text(), QStringLiteral("0x001234"));
    const uint16_t psw = stoppedRegisters().psw;
    // The click turns over one flag. Comparing with the old psw xor CF also checks that no other
    // bit has changed.
    w->registers()->flag(2)->click(); // C
    EXPECT_EQ(stoppedRegisters().psw, psw ^ Register::CF);
    go(w, "debugContinue");
    // Waits on the later of the two stores, so the value at 0x9000 is in place too. The second is
    // 0x43 because sub adds 1 to the edited 0x42.
    ASSERT_TRUE(waitUntil([&] { return half(0x9002) != 0; }));
    EXPECT_EQ(half(0x9000), 0x42u); // stored by the program after the edit
    EXPECT_EQ(half(0x9002), 0x43u);
    // The cells can be edited only during a stop; the flag goes away when the window has noticed
    // that the program runs.
    ASSERT_TRUE(waitUntil([&] { return !(d0->flags() & Qt::ItemIsEditable); }));
}

// The program is stopped for the whole test, so the bytes at data change only through the view's
// edits.
TEST_F(Debugging, TheMemoryViewShowsAndEditsBytesAsHexAndShiftJisText) {
    make();
    DebugWindow* w = loadStopped(withSymbols("calls.exf", calling), {QStringLiteral("after")});
    start();
    ASSERT_TRUE(stoppedAt("after"));
    MemoryView* memory = w->memory();
    memory->addressEdit()->setText(QStringLiteral("data"));
    // Setting the text of a line edit does not send returnPressed, so the signal is sent by hand
    // to make the view take the address.
    Q_EMIT memory->addressEdit()->returnPressed();
    EXPECT_EQ(memory->base(), labels["data"]);
    EXPECT_EQ(memory->table()->item(0, 0)->text(), QStringLiteral("56")); // 'V'
    EXPECT_TRUE(memory->table()->item(0, MemoryView::textColumn)->text().startsWith("Velmo"));

    // Column 1 of row 0 is the address data + 1: the e of Velmo, 0x65, becomes 0x45.
    memory->table()->item(0, 1)->setText(QStringLiteral("45")); // a byte in hex
    EXPECT_EQ(byteAt(labels["data"] + 1), 0x45u);
    // 0x1ff does not fit in a byte. Neither memory nor the cell keeps it: the byte stays the l,
    // 0x6c, and is not cut down to 0xff.
    memory->table()->item(0, 2)->setText(QStringLiteral("1ff")); // no byte: refused
    EXPECT_EQ(byteAt(labels["data"] + 2), static_cast<unsigned>('l'));
    EXPECT_EQ(memory->table()->item(0, 2)->text(), QStringLiteral("6c"));
    // Text goes in as Shift-JIS from the row's start and is shown back as it was typed.
    memory->table()->item(1, MemoryView::textColumn)->setText(QStringLiteral("\u65e5\u672cA"));
    // Row 1 starts bytesPerRow after the base. The two kanji take two bytes each and the A one, so
    // the edit fills row1 to row1 + 4; the rest of the row keeps its bytes, hence startsWith
    // below.
    const uint32_t row1 = labels["data"] + MemoryView::bytesPerRow;
    EXPECT_EQ(byteAt(row1), 0x93u);
    EXPECT_EQ(byteAt(row1 + 1), 0xFAu);
    EXPECT_EQ(byteAt(row1 + 2), 0x96u);
    EXPECT_EQ(byteAt(row1 + 3), 0x7Bu);
    EXPECT_EQ(byteAt(row1 + 4), static_cast<unsigned>('A'));
    EXPECT_TRUE(memory->table()
                    ->item(1, MemoryView::textColumn)
                    ->text()
                    .startsWith(QStringLiteral("\u65e5\u672cA")));

    // Following a register: the view starts at its value.
    memory->setFollow(QStringLiteral("a3"));
    // The base is the register's exact value, not rounded down to a row boundary.
    EXPECT_EQ(memory->base(), stoppedRegisters().a3);
}

TEST(MemoryText, PrintableShiftJisAndDotsForTheRest) {
    // The lengths matter: the three control bytes are given with a size because the array begins
    // with a zero, which would otherwise end it. A lead byte followed by 0x20 costs one dot and
    // the space is still shown, while 0x85 0x40 forms a pair with no character and gives a dot for
    // each byte.
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {QByteArray("Hi!"), QStringLiteral("Hi!")},
        {QByteArray("\x00\x1f\x7f", 3), QStringLiteral("...")},
        {QByteArray("\xb1\xdf"), QStringLiteral("\uff71\uff9f")}, // half-width katakana
        {QByteArray("\x93\xfa\x96\x7b"), QStringLiteral("\u65e5\u672c")},
        {QByteArray("a\x93"), QStringLiteral("a.")},    // cut by the row's end
        {QByteArray("\x81\x20"), QStringLiteral(". ")}, // a lead byte without a trail
        {QByteArray("\x85\x40"), QStringLiteral("..")}, // no character there
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MemoryView::text(c.bytes), c.text) << c.bytes.toHex().toStdString();
    }
    // A character with no encoding yields an empty result, not a substitute such as a question
    // mark.
    EXPECT_TRUE(MemoryView::shiftJis(QStringLiteral("\U0001F600")).isEmpty()); // not in Shift-JIS
}

// Two programs built from the same source show that items belong to a program and not to an
// address or label, and a third build of the first shows that its breakpoint is kept by name.
TEST_F(Debugging, BreakpointsAndWatchpointsAreKeptPerProgramByLabel) {
    make();
    const std::string one = withSymbols("one.exf", calling);
    const std::string other = withSymbols("other.exf", calling);
    DebugWindow* w = loadStopped(one, {QStringLiteral("break sub if d0 == 2"),
                                       QStringLiteral("watch rw 0x9000:2"),
                                       QStringLiteral("catch call DOS_READ")});
    // Each of these is refused with a message and adds nothing: an unknown label, register, access
    // kind or call name, and a number after mouse. The list therefore still holds the three
    // accepted items.
    EXPECT_FALSE(w->addItem(QStringLiteral("break nowhere")).isEmpty());
    EXPECT_FALSE(w->addItem(QStringLiteral("break sub if q0 == 1")).isEmpty());
    EXPECT_FALSE(w->addItem(QStringLiteral("watch x 0x9000")).isEmpty());
    EXPECT_FALSE(w->addItem(QStringLiteral("catch call NO_SUCH_CALL")).isEmpty());
    EXPECT_FALSE(w->addItem(QStringLiteral("catch call mouse 3")).isEmpty());
    EXPECT_EQ(w->breakpointList()->topLevelItemCount(), 3);
    // The old window is gone and the settings are written out before the new one is made, so what
    // follows comes from the store and not from memory.
    window.reset();
    settings->sync();

    // A new window, and the program assembled again with sub further on: the breakpoint
    // follows its label.
    make();
    // Writes one.exf and its .sym anew with a nop ahead of sub, which moves the label on and
    // updates labels["sub"]. A breakpoint kept by its old address would now point at the nop.
    withSymbols("one.exf", std::string(calling).replace(std::string(calling).find("sub:"), 4,
                                                        "        nop\nsub:"));
    // The other program has the same labels, yet gets no breakpoint, as none was set while it was
    // loaded.
    window->load(other.c_str());
    EXPECT_TRUE(held([&] { return control().getDebugger().breakpoints().empty(); }));
    window->load(one.c_str());
    // All three lists are copied in one held() call, so they describe the same moment.
    const auto [breaks, watches, catches] = held([&] {
        const Debugger& d = control().getDebugger();
        return std::tuple(d.breakpoints(), d.watchpoints(), d.catches());
    });
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_EQ(breaks[0].address, labels["sub"]);
    ASSERT_TRUE(breaks[0].condition);
    EXPECT_EQ(breaks[0].condition->text, "d0 == 2");
    ASSERT_EQ(catches.size(), 1u);
    // The call was entered by name as DOS_READ; its text names it by group and number, 0x3f.
    EXPECT_EQ(DebugControl::itemText(catches[0]), "catch call ravuz 0x3f");
    ASSERT_EQ(watches.size(), 1u);
    EXPECT_EQ(watches[0].address, 0x9000u);
    EXPECT_EQ(watches[0].length, 2u);
    EXPECT_EQ(watches[0].access, Debugger::Access::ReadWrite);

    // Removed, it is gone for the next load too.
    DebugWindow* again = debugWindow();
    // Removal goes by the item's number, taken from the copies above.
    again->removeItem(breaks[0].number);
    again->removeItem(watches[0].number);
    again->removeItem(catches[0].number);
    // Loading the other program in between makes the last load read the kept items again, so an
    // item removed only from the running debugger would come back here.
    window->load(other.c_str());
    window->load(one.c_str());
    EXPECT_TRUE(held([&] { return control().getDebugger().breakpoints().empty(); }));
    EXPECT_TRUE(held([&] { return control().getDebugger().watchpoints().empty(); }));
    EXPECT_TRUE(held([&] { return control().getDebugger().catches().empty(); }));
}

// The breakpoint sits on a branch to itself, so the program hits it again as soon as it is let go.
// That gives a fresh stop for each part of the test.
TEST_F(Debugging, StoppedTheWindowAnswersAndClosingItOrTheApplicationDoesNotHang) {
    make();
    const std::string path = withSymbols("calls.exf", calling);
    DebugWindow* w = loadStopped(path, {QStringLiteral("spin")});
    start();
    ASSERT_TRUE(stoppedAt("spin"));
    // GUI requests take the event mutex while the emulation thread stands in the stop.
    const uint64_t at = slices();
    window->setSpeed(200);
    window->setPaused(true);
    window->setPaused(false);
    EXPECT_FALSE(window->getLcd()->grab().isNull());
    // The slice count has not moved, so the requests above returned while the emulation still
    // stood in the stop.
    EXPECT_EQ(slices(), at);
    ASSERT_GE(w->threadList()->topLevelItemCount(), 1);
    EXPECT_EQ(w->threadList()->topLevelItem(0)->text(0), QStringLiteral("main"));
    // Closing the Debug window lets the program go on; the next hit opens it again.
    const uint64_t stops = control().stopCount();
    w->close();
    ASSERT_TRUE(stoppedAt("spin", stops));
    EXPECT_TRUE(w->isVisible());

    // Set by the joining thread and read by this one, hence atomic.
    std::atomic<bool> ended{false};
    window->setSpeed(0); // the program's grace period at once
    window->close();
    // join() is called on a second thread because it would block this one for good if the close
    // hung; here waitUntil can give up after its limit.
    std::thread joiner([&] {
        emulation.join();
        ended = true;
    });
    const bool quick = waitUntil([&] { return ended.load(); });
    if (!quick) {
        control().go(DebugControl::Go::Continue); // do not hang the suite
    }
    // Joined before the checks and before ended goes out of scope; destroying a std::thread that
    // is still joinable would end the whole process.
    joiner.join();
    EXPECT_TRUE(quick);
    EXPECT_EQ(state(), tavikostate::destroyRequested);
}

// A stop holds the machine in the middle of a slice: no state is taken or put in there, and the
// machine and the slots are left as they were; once it goes on, the slot is saved.
TEST_F(Debugging, SaveStatesWaitUntilAStopHasGoneOn) {
    make();
    DebugWindow* w = loadStopped(withSymbols("calls.exf", calling), {QStringLiteral("done")});
    start();
    ASSERT_TRUE(stoppedAt("done"));
    StateMenu& menu = window->getStateMenu();
    const QString slot = menu.slots().slotPath(window->getProgramPath(), 1);
    // Kept to compare with after the refused save and rewind: the stop at done has d0 at 3 and its
    // store still to come.
    const Register before = stoppedRegisters();
    // saveSlot answers with a message when it refuses and with an empty string when it has saved.
    EXPECT_TRUE(menu.saveSlot(1).contains(QStringLiteral("stopped in the debugger")));
    EXPECT_FALSE(QFileInfo::exists(slot));
    menu.setRewinding(true);
    EXPECT_FALSE(menu.isRewinding());
    EXPECT_TRUE(control().isStopped());
    EXPECT_EQ(stoppedRegisters().pc, before.pc);
    EXPECT_EQ(stoppedRegisters().d0, before.d0);

    go(w, "debugContinue");
    // The store at done shows that the program has really left the stop, so the save that follows
    // must succeed.
    ASSERT_TRUE(waitUntil([&] { return !control().isStopped() && half(0x9002) == 3; }));
    ASSERT_EQ(menu.saveSlot(1), QString());
    EXPECT_TRUE(QFileInfo::exists(slot));
    const uint64_t stops = control().stopCount(); // before the breakpoint, which hits at once
    ASSERT_EQ(w->addItem(QStringLiteral("spin")), QString());
    ASSERT_TRUE(stoppedAt("spin", stops));
    // The slot now holds a good state, so this refusal is due to the stop and not to an empty
    // slot.
    EXPECT_TRUE(menu.loadSlot(1).contains(QStringLiteral("stopped in the debugger")));
    EXPECT_TRUE(control().isStopped());
    EXPECT_EQ(stoppedRegisters().pc, labels.at("spin"));
    // Closes warning boxes left open by the refusals so that they do not stay on into later tests.
    // topLevelWidgets() returns a list of its own, so closing while walking it does no harm.
    for (QWidget* box : QApplication::topLevelWidgets()) {
        if (box->property("velmoWarning").toBool()) {
            box->close();
        }
    }
}

// A stop would keep a load waiting for the next slice: the load lets it go.
TEST_F(Debugging, OpeningAProgramWhileStoppedLoadsIt) {
    make();
    loadStopped(withSymbols("calls.exf", calling), {QStringLiteral("spin")});
    start();
    ASSERT_TRUE(stoppedAt("spin"));
    // Compared at the end: the stop must be left by continuing, with no further hit on the way to
    // the new program.
    const uint64_t stops = control().stopCount();
    window->setSpeed(0); // the running program's grace period at once
    ASSERT_TRUE(window->openPath(QString::fromStdString(
        program("marker.exf", ".org 0x8000\nstart: mov 0x77,d0\nmov d0,(0x9004)\n"
                              "spin: bra spin\n"))));
    // calls.exf does not write 0x9004, so the value 0x77 there can only come from the new program.
    ASSERT_TRUE(waitUntil([&] { return half(0x9004) == 0x77; }));
    EXPECT_FALSE(control().isStopped());
    EXPECT_EQ(control().stopCount(), stops);
    EXPECT_TRUE(control().programPath().endsWith(QStringLiteral("/marker.exf")));
}

TEST_F(Debugging, ACatchStopsAtAServiceCall) {
    make();
    const std::string files = root.write(
        "files.exf", TempDir::read(std::string(VELMO_BINARY_DIR) + "/examples/files.exf"));
    DebugWindow* w = loadStopped(files, {QStringLiteral("catch call DOS_READ")});
    start();
    // No label is known for this program, so stoppedAt cannot be used; the call's name in the
    // state text identifies the stop.
    ASSERT_TRUE(waitUntil([&] {
        return control().isStopped() && w->stateText().contains(QStringLiteral("DOS_READ"));
    })) << w->stateText().toStdString();
    // Column 4 counts the hits of the item.
    EXPECT_EQ(w->breakpointList()->topLevelItem(0)->text(4), QStringLiteral("1")); // its hit
    go(w, "debugContinue");
    ASSERT_TRUE(waitUntil([&] { return state() == tavikostate::idle; })); // files ends
}

TEST_F(Debugging, TheServiceCallLogIsLiveAndFilteredByGroup) {
    make();
    const std::string files = root.write(
        "files.exf", TempDir::read(std::string(VELMO_BINARY_DIR) + "/examples/files.exf"));
    // Opened before the program is, because the log starts with the window.
    DebugWindow* w = debugWindow();
    start();
    window->openPath(QString::fromStdString(files));
    // The text is drawn after the file calls, so once this line is in the log the lines for
    // DOS_CREATE must be there as well.
    ASSERT_TRUE(waitUntil(
        [&] { return w->callLog()->toPlainText().contains(QStringLiteral("lcd LCD_GV_KPUT")); }));
    EXPECT_TRUE(w->callLog()->toPlainText().contains(QStringLiteral("ravuz DOS_CREATE")));
    // The box filters what is shown, not what is kept: the lines vanish, the lcd ones stay, and
    // ticking it again brings back calls made earlier.
    w->groupBox(QStringLiteral("ravuz"))->setChecked(false);
    EXPECT_FALSE(w->callLog()->toPlainText().contains(QStringLiteral("ravuz ")));
    EXPECT_TRUE(w->callLog()->toPlainText().contains(QStringLiteral("lcd LCD_GV_KPUT")));
    w->groupBox(QStringLiteral("ravuz"))->setChecked(true);
    EXPECT_TRUE(w->callLog()->toPlainText().contains(QStringLiteral("ravuz DOS_READ")));
}

// No line is made for the calls before the Debug window was first opened.
TEST_F(Debugging, TheServiceCallLogStartsWithTheDebugWindow) {
    make();
    const QString files = QString::fromStdString(root.write(
        "files.exf", TempDir::read(std::string(VELMO_BINARY_DIR) + "/examples/files.exf")));
    start();
    ASSERT_TRUE(window->openPath(files));
    // Run through: its files written and read back, its text drawn.
    ASSERT_TRUE(waitUntil(
        [&] { return slices() > 0 && held([&] { return window->getMachine().isIdle(); }); }));
    EXPECT_EQ(control().takeCalls(), QStringList());
    DebugWindow* w = debugWindow();
    // The same program is run a second time, so the calls missing from the first run now appear,
    // and the difference is due to the window alone.
    ASSERT_TRUE(window->openPath(files));
    ASSERT_TRUE(waitUntil(
        [&] { return w->callLog()->toPlainText().contains(QStringLiteral("ravuz DOS_CREATE")); }));
}

TEST_F(Debugging, ToolsDebugHasCtrlDAmongTheShortcutsWithNoClash) {
    make();
    const ShortcutMap& map = window->getShortcutMap();
    const int i = map.find(QStringLiteral("Tools > Debug"));
    // Checked before the cast to size_t below, which would turn a negative index into a huge one.
    ASSERT_GE(i, 0);
    EXPECT_EQ(map.entries()[static_cast<size_t>(i)].keys, QKeySequence(Qt::CTRL | Qt::Key_D));
    EXPECT_EQ(map.conflictOf(static_cast<size_t>(i)), -1);
    EXPECT_FALSE(map.hasConflicts());
}

} // namespace

namespace {

// The listing lands on the address asked for, from a label or from a few bytes back.
TEST(DisassemblyListing, LandsOnTheAddressFromALabelOrFromBytesBack) {
    // The five-byte instruction takes 0x8000 to 0x8004 and the next one two bytes, so here is at
    // 0x8007. Starting to decode at a wrong byte could give lines that step over that address.
    Assembler as;
    ASSERT_TRUE(as.assembleText(".org 0x8000\n"
                                "start: mov 0x123456,d0\n" // five bytes
                                "       mov 1,d1\n"
                                "here:  jsr there\n"
                                "there: rts\n"));
    // Memory ends at 0x9000 and is zero around the image, which is copied to the address its .org
    // names.
    std::vector<uint8_t> ram(0x9000, 0);
    std::copy(as.image().begin(), as.image().end(), ram.begin() + 0x8000);
    SymbolTable labels;
    for (const auto& [label, address] : as.labels()) {
        labels.add(label, address);
    }
    int64_t here = 0;
    ASSERT_TRUE(as.symbol("here", &here));
    const auto at = static_cast<uint32_t>(here);
    const struct {
        const SymbolTable* symbols;
        int before;
        uint32_t first; // the first line's address
    } cases[] = {
        {&labels, 12, 0x8000}, // from start
        {&labels, 1, at - 2},  // only the one before
        {&labels, 0, at},      // none before
    };
    // Whatever the lead-in, the line at here must exist, carry its label and show the jump's
    // target by name.
    for (const auto& c : cases) {
        const auto lines =
            DisassemblyView::disassemble(ram.data(), ram.size(), at, *c.symbols, c.before, 3);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().address, c.first) << c.before;
        const auto on = std::find_if(lines.begin(), lines.end(),
                                     [&](const auto& l) { return l.address == at; });
        ASSERT_NE(on, lines.end());
        EXPECT_EQ(on->labels, QStringLiteral("here"));
        EXPECT_TRUE(on->text.contains(QStringLiteral("there"))) << on->text.toStdString();
    }
    // With no labels the listing still lands on at: never in the middle of the five bytes.
    const SymbolTable none;
    // Without labels there is no known start to decode from, so the listing has to find
    // instruction boundaries by going back over the bytes.
    const auto bare = DisassemblyView::disassemble(ram.data(), ram.size(), at, none, 12, 3);
    EXPECT_TRUE(
        std::any_of(bare.begin(), bare.end(), [&](const auto& l) { return l.address == at; }));
    for (const auto& l : bare) {
        // 0x8001 to 0x8004 lie inside the first instruction, so a line there would show operand
        // bytes as code.
        EXPECT_FALSE(l.address > 0x8000 && l.address < 0x8005) << std::hex << l.address;
    }
    // 0x9000 is the size of the memory, one past its last byte 0x8fff, so there is nothing to
    // list.
    EXPECT_TRUE(DisassemblyView::disassemble(ram.data(), ram.size(), 0x9000, none, 4, 4).empty());
}

} // namespace
