#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

class DebugControl;
class DisassemblyView;
class MemoryView;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTimer;
class QTreeWidget;
class RegistersView;

// Tools > Debug: the disassembly around pc, the registers, memory, the breakpoints and
// watchpoints, the threads, the call stack and the service-call log, with continue, pause,
// step, step over and step out. It reads and changes the machine through its DebugControl,
// always with the machine held.
class DebugWindow : public QWidget {
    Q_OBJECT
public:
    DebugWindow(DebugControl& control, QWidget* parent);

    // A breakpoint at address, or none any more.
    void toggleBreakpoint(uint32_t address);
    // "break ADDR|LABEL [if COND]", "watch [r|w|rw] ADDR[:LEN]", "catch call N|NAME|GROUP N",
    // "catch fault", "catch end", or a bare address or label for a breakpoint. An error
    // message, or empty.
    QString addItem(const QString& text);
    // Removes breakpoint, watchpoint or catch number.
    void removeItem(int number);
    // The disassembly at address (a number or a label); empty text follows pc again.
    QString showCodeAt(const QString& text);

    QString stateText() const;
    DisassemblyView* disassembly() const { return code; }
    RegistersView* registers() const { return registerView; }
    MemoryView* memory() const { return memoryView; }
    QTreeWidget* breakpointList() const { return items; }
    QTreeWidget* threadList() const { return threads; }
    QListWidget* callStack() const { return stack; }
    QPlainTextEdit* callLog() const { return calls; }
    // The call log's group filter: tavsys, bios, lcd, ravuz.
    QCheckBox* groupBox(const QString& group) const;
    QAction* action(const QString& name) const;
    // The window's keys (while it has the focus) as (what, key) rows, for Help > Keys.
    static std::vector<std::pair<QString, QString>> keyRows();

public Q_SLOTS:
    // Everything again from the machine.
    void refresh();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void refreshLocked(); // with the machine held
    void showCallLines();
    void takeCalls();
    void updateActions();
    void setRegister(const QString& name, uint32_t value);
    void poke(uint32_t address, const QByteArray& bytes);
    void showMemoryAt(const QString& text);

    DebugControl& control;
    QLabel* state;
    DisassemblyView* code;
    QLineEdit* codeAddress;
    RegistersView* registerView;
    MemoryView* memoryView;
    QTreeWidget* items;
    QLineEdit* itemEdit;
    QLabel* itemError;
    QTreeWidget* threads;
    QListWidget* stack;
    QPlainTextEdit* calls;
    QCheckBox* groups[4] = {};
    QTabWidget* tabs;
    QTimer* liveTimer;
    std::deque<QString> callLines;
    uint32_t memoryBase = 0x8000;
    bool codeAtPc = true;
    uint32_t codeAt = 0;
};
