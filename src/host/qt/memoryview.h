#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QTableWidget;

// Device memory as hex and Shift-JIS text, 16 bytes a row. The address is typed (a number or a
// label) or follows a register. A byte or a row's text changed in the view is asked for with
// poke(); the view shows what it is given.
class MemoryView : public QWidget {
    Q_OBJECT
public:
    static constexpr int rows = 16;
    static constexpr int bytesPerRow = 16;
    static constexpr int textColumn = bytesPerRow;

    explicit MemoryView(QWidget* parent = nullptr);

    // bytes from base (at most rows * bytesPerRow; fewer at the end of memory).
    void setBytes(uint32_t base, const QByteArray& bytes);
    uint32_t base() const { return shownBase; }
    const QByteArray& bytes() const { return shown; }
    // The register followed ("a0"), or empty.
    QString follow() const;
    void setFollow(const QString& name);
    QTableWidget* table() const { return cells; }
    QLineEdit* addressEdit() const { return address; }

    // A row's text: printable ASCII, half-width katakana and double-byte Shift-JIS; a dot for
    // anything else (and for a character cut by the row's end).
    static QString text(const QByteArray& bytes);
    // text in Shift-JIS; empty when it has characters Shift-JIS lacks.
    static QByteArray shiftJis(const QString& text);

Q_SIGNALS:
    void poke(uint32_t address, const QByteArray& bytes);
    // The address typed, to be resolved (labels) by the owner.
    void addressAsked(const QString& text);
    void followChanged();

private:
    void cellEdited(int row, int column);

    QLineEdit* address;
    QComboBox* followBox;
    QTableWidget* cells;
    uint32_t shownBase = 0;
    QByteArray shown;
    bool filling = false;
};
