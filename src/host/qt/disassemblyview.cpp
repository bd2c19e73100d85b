/*
 * Decodes a stretch of memory into text lines and shows them as a table, one instruction per row.
 * disassemble is static and works only on the bytes and symbols passed to it; its lines reach the
 * widget through setLines, which keeps a copy and rebuilds the cells. That copy turns a row back
 * into an address for clicks and F9. The widget doesn't change breakpoints itself: it emits
 * toggleBreakpoint, and a changed mark appears only with the next setLines.
 */
#include "host/qt/disassemblyview.h"

#include "isa/disassembler.h"
#include "isa/symboltable.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <string>

namespace {

// How far back a listing may start so that it lands on the address asked for.
constexpr uint32_t labelReach = 0x100;
constexpr uint32_t byteReach = 24;

// The addresses of the instructions decoded from `from` up to `at`; empty when decoding does
// not land on at.
std::vector<uint32_t> walk(const uint8_t* ram, std::size_t size, uint32_t from, uint32_t at) {
    // Instruction lengths vary, so decoding can only run forward, and a guessed start may be out
    // of step with the real code. Only the lengths matter here; the text is thrown away.
    std::vector<uint32_t> found;
    std::string ignored;
    uint32_t a = from;
    while (a < at && a < size) {
        found.push_back(a);
        a += static_cast<uint32_t>(Disassembler::decode(ram + a, size - a, a, &ignored));
    }
    // The last instruction may straddle at: from 0x10 with two 4-byte instructions, a goes 0x14,
    // 0x18 and misses an at of 0x16. Such a start is rejected whole.
    if (a != at) {
        found.clear();
    }
    return found;
}

} // namespace

// The five columns and their headers follow the order of the Column enum.
DisassemblyView::DisassemblyView(QWidget* parent) : QTableWidget(0, 5, parent) {
    setObjectName(QStringLiteral("disassembly"));
    setHorizontalHeaderLabels({QString(), tr("Address"), tr("Label"), tr("Bytes"), tr("Code")});
    // Without this a double click could open a cell editor instead of just toggling the
    // breakpoint.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
    horizontalHeader()->setStretchLastSection(true);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setToolTip(tr("Click the left column, double-click or press F9: set or clear a breakpoint"));
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == Gutter) {
            if (const auto a = addressAt(row)) {
                Q_EMIT toggleBreakpoint(*a);
            }
        }
    });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column != Gutter) { // the gutter's own click has toggled already
            if (const auto a = addressAt(row)) {
                Q_EMIT toggleBreakpoint(*a);
            }
        }
    });
}

std::vector<DisassemblyView::Line> DisassemblyView::disassemble(const uint8_t* ram,
                                                                std::size_t size, uint32_t at,
                                                                const SymbolTable& symbols,
                                                                int before, int after) {
    std::vector<uint32_t> starts;
    if (at < size) {
        // From the nearest label below, else from the first of a few bytes back that lands on
        // at.
        const std::string near = at > 0 ? symbols.describe(at - 1, labelReach) : std::string();
        // The label is looked up from at - 1, so a label on at itself is not picked, as it would
        // give no lines before it. The offset after '+' is hexadecimal: with at 0x8010 and a
        // result ending in "+f", decoding starts at 0x8010 - 1 - 0xf = 0x8000. No '+' means the
        // label is at at - 1.
        if (!near.empty()) {
            const std::size_t plus = near.find('+');
            const uint32_t offset =
                plus == std::string::npos ? 0 : std::stoul(near.substr(plus + 1), nullptr, 16);
            starts = walk(ram, size, at - 1 - offset, at);
        }
        // Tried when there is no label or decoding from it missed at. The furthest start comes
        // first, to give the most lines; if none lands, the listing begins at at.
        for (uint32_t back = std::min(at, byteReach); starts.empty() && back > 0; --back) {
            starts = walk(ram, size, at - back, at);
        }
    }
    // Drops the earliest addresses, keeping those nearest at: of 14 found with before 10, the
    // first 4 go.
    if (starts.size() > static_cast<std::size_t>(before)) {
        starts.erase(starts.begin(), starts.end() - before);
    }
    std::vector<Line> lines;
    uint32_t a = starts.empty() ? at : starts.front();
    const std::size_t count = starts.size() + static_cast<std::size_t>(after);
    while (lines.size() < count && a < size) {
        std::string text;
        const auto length =
            static_cast<uint32_t>(Disassembler::decode(ram + a, size - a, a, &text, &symbols));
        Line line;
        line.address = a;
        QStringList labels;
        for (const std::string& l : symbols.labelsAt(a)) {
            labels << QString::fromStdString(l);
        }
        line.labels = labels.join(QStringLiteral(", "));
        QStringList bytes;
        for (uint32_t i = 0; i < length; ++i) {
            bytes << QStringLiteral("%1").arg(ram[a + i], 2, 16, QLatin1Char('0'));
        }
        line.bytes = bytes.join(QLatin1Char(' '));
        line.text = QString::fromStdString(text);
        lines.push_back(line);
        // Moves on by at least one byte, so a length of 0 can't stall the loop.
        a += std::max<uint32_t>(length, 1);
    }
    return lines;
}

void DisassemblyView::setLines(const std::vector<Line>& lines, std::optional<uint32_t> pc,
                               const std::vector<uint32_t>& breakpoints, bool scroll) {
    // Row numbers index this copy, so it has to be replaced together with the rows.
    shown = lines;
    setRowCount(static_cast<int>(lines.size()));
    int pcRow = -1;
    for (int row = 0; row < rowCount(); ++row) {
        const Line& l = lines[static_cast<std::size_t>(row)];
        const bool isPc = pc && *pc == l.address;
        const bool isBreak =
            std::find(breakpoints.begin(), breakpoints.end(), l.address) != breakpoints.end();
        const QString gutter = QString(isBreak ? QStringLiteral("\u25cf") : QString()) +
                               (isPc ? QStringLiteral("\u25b6") : QString());
        // In Column order, since the loop below uses the column number as index.
        const QString cells[] = {gutter,
                                 QStringLiteral("%1").arg(l.address, 6, 16, QLatin1Char('0')),
                                 l.labels, l.bytes, l.text};
        for (int c = 0; c < columnCount(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == Gutter && isBreak) {
                item->setForeground(QColor(0xc0, 0, 0));
            }
            if (isPc) {
                item->setBackground(QColor(0xff, 0xf0, 0xa0));
            }
            // The table takes ownership of the item and deletes the one it replaces.
            setItem(row, c, item);
        }
        if (isPc) {
            pcRow = row;
        }
    }
    resizeColumnsToContents();
    if (scroll && pcRow >= 0) {
        scrollToItem(item(pcRow, Text), QAbstractItemView::PositionAtCenter);
    }
}

// Gives nothing for a row out of range, including the -1 that currentRow returns when no cell is
// current.
std::optional<uint32_t> DisassemblyView::addressAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= shown.size()) {
        return std::nullopt;
    }
    return shown[static_cast<std::size_t>(row)].address;
}

// Matches only the first byte of an instruction; an address inside one gives -1, like one not
// listed.
int DisassemblyView::rowOf(uint32_t address) const {
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i].address == address) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void DisassemblyView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F9 && e->modifiers() == Qt::NoModifier) {
        if (const auto a = addressAt(currentRow())) {
            Q_EMIT toggleBreakpoint(*a);
        }
        // F9 is consumed even with no current row, so it does not travel on to the parent widget.
        e->accept();
        return;
    }
    QTableWidget::keyPressEvent(e);
}
