#pragma once

#include <QTableWidget>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class SymbolTable;

// The disassembly around an address: one row per instruction with its labels, the pc's row
// marked. A click in the gutter, a double click or F9 asks for the row's breakpoint to be set
// or cleared.
class DisassemblyView : public QTableWidget {
    Q_OBJECT
public:
    struct Line {
        uint32_t address = 0;
        QString labels;
        QString bytes;
        QString text;
    };
    enum Column { Gutter, Address, Labels, Bytes, Text };

    explicit DisassemblyView(QWidget* parent = nullptr);

    // About `before` instructions before at (found by decoding forward from a label or from a
    // few bytes back, so that the listing lands on at) and `after` from at.
    static std::vector<Line> disassemble(const uint8_t* ram, std::size_t size, uint32_t at,
                                         const SymbolTable& symbols, int before, int after);

    // pc: the row to mark as the next instruction, if it is shown; with scroll, brought into
    // sight.
    void setLines(const std::vector<Line>& lines, std::optional<uint32_t> pc,
                  const std::vector<uint32_t>& breakpoints, bool scroll = true);
    const std::vector<Line>& lines() const { return shown; }
    std::optional<uint32_t> addressAt(int row) const;
    int rowOf(uint32_t address) const;

Q_SIGNALS:
    void toggleBreakpoint(uint32_t address);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::vector<Line> shown;
};
