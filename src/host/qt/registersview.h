#pragma once

#include "base/register.h"

#include <QWidget>

#include <cstdint>

class QCheckBox;
class QTableWidget;
class QTableWidgetItem;

// A thread's registers (two columns of name and value) and the psw's flags. Editable while the
// thread is stopped: a changed value or flag is asked for with edited(), the view itself changes
// nothing.
class RegistersView : public QWidget {
    Q_OBJECT
public:
    // The rows, in order.
    static constexpr const char* names[] = {"d0", "d1", "d2", "d3",  "a0", "a1",
                                            "a2", "a3", "pc", "mdr", "psw"};
    static constexpr int count = 11;

    explicit RegistersView(QWidget* parent = nullptr);

    void setRegisters(const Register& r, bool editable);
    const Register& registers() const { return shown; }
    QTableWidget* table() const { return values; }
    // The cell of register name's value.
    QTableWidgetItem* item(const QString& name) const;
    // The psw's flag boxes: Z N C V of the 16-bit result, then of the 24-bit one.
    QCheckBox* flag(int i) const { return flags[i]; }

    // The value of register name in r (pc, d0..a3 24 bits, mdr and psw 16).
    static uint32_t value(const Register& r, const QString& name);
    // Sets it; false for a name that is no register.
    static bool setValue(Register& r, const QString& name, uint32_t v);

Q_SIGNALS:
    void edited(const QString& name, uint32_t value);

private:
    void cellEdited(int row, int column);
    // Where register i's value is: the data registers on the left, the address ones beside.
    static int rowOf(int i) { return i < 8 ? i % 4 : 4 + (i - 8) / 2; }
    static int columnOf(int i) { return i < 8 ? (i / 4) * 2 + 1 : ((i - 8) % 2) * 2 + 1; }

    QTableWidget* values;
    QCheckBox* flags[8] = {};
    Register shown;
    bool filling = false;
};
