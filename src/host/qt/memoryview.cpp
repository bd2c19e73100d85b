/*
 * Shows a block of memory as rows of hex bytes with their Shift-JIS text beside them, and turns
 * edits into requests. setBytes() takes the bytes and keeps them with their base address;
 * cellEdited() uses that copy to work out addresses and to put a refused edit back. No memory is
 * written here: an accepted edit goes out as the poke signal, and the address and follow fields
 * also just emit signals. The filling flag tells the view's own changes to the cells from the
 * user's.
 */
#include "host/qt/memoryview.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include <iconv.h>

#include <algorithm>
#include <memory>

namespace {

// An iconv conversion for the time of one call.
class Conversion {
public:
    // iconv_open gives -1 for a conversion it does not know; ok() tests for that, and run() then
    // returns nothing.
    Conversion(const char* to, const char* from) : d(iconv_open(to, from)) {}
    ~Conversion() {
        if (ok()) {
            iconv_close(d);
        }
    }
    // A copy would close the same descriptor twice.
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;
    bool ok() const { return d != reinterpret_cast<iconv_t>(-1); }
    // All of in, or nothing.
    QByteArray run(QByteArray in) const {
        if (!ok()) {
            return {};
        }
        // Room for the growth to UTF-8: a half-width katakana is one byte in Shift-JIS and three
        // in UTF-8.
        QByteArray out(in.size() * 4 + 8, '\0');
        char* from = in.data();
        char* to = out.data();
        std::size_t fromLeft = static_cast<std::size_t>(in.size());
        std::size_t toLeft = static_cast<std::size_t>(out.size());
        if (iconv(d, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1) ||
            fromLeft != 0) {
            return {};
        }
        out.truncate(out.size() - static_cast<qsizetype>(toLeft));
        return out;
    }

private:
    iconv_t d;
};

// The first byte of a double-byte character. The gap between the two ranges holds the half-width
// katakana, which stand alone.
bool isLead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The range takes in ASCII letters such as 0x41, so a trail byte can be told only by the lead
// before it.
bool isTrail(unsigned char b) {
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// The first entry stands for following nothing, and setFollow() relies on its being at index 0.
const QStringList followed = {QString(),
                              QStringLiteral("a0"),
                              QStringLiteral("a1"),
                              QStringLiteral("a2"),
                              QStringLiteral("a3"),
                              QStringLiteral("d0"),
                              QStringLiteral("d1"),
                              QStringLiteral("d2"),
                              QStringLiteral("d3"),
                              QStringLiteral("pc")};

} // namespace

MemoryView::MemoryView(QWidget* parent)
    : QWidget(parent), address(new QLineEdit(this)), followBox(new QComboBox(this)),
      cells(new QTableWidget(rows, bytesPerRow + 1, this)) {
    setObjectName(QStringLiteral("memory"));
    address->setObjectName(QStringLiteral("memoryAddress"));
    address->setPlaceholderText(tr("address or label"));
    connect(address, &QLineEdit::returnPressed, this,
            [this] { Q_EMIT addressAsked(address->text().trimmed()); });
    followBox->setObjectName(QStringLiteral("memoryFollow"));
    for (const QString& name : followed) {
        // The plain name is kept as item data, so follow() and setFollow() do not depend on the
        // translated label.
        followBox->addItem(name.isEmpty() ? tr("(none)") : name, name);
    }
    // Connected after the items are in, since the first addItem() changes the current index and
    // would emit followChanged.
    connect(followBox, &QComboBox::currentIndexChanged, this, [this] { Q_EMIT followChanged(); });
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(tr("Address:"), this));
    bar->addWidget(address, 1);
    bar->addWidget(new QLabel(tr("Follow:"), this));
    bar->addWidget(followBox);

    QStringList heads;
    for (int i = 0; i < bytesPerRow; ++i) {
        heads << QStringLiteral("%1").arg(i, 0, 16);
    }
    heads << tr("Shift-JIS");
    cells->setHorizontalHeaderLabels(heads);
    cells->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    cells->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
    cells->horizontalHeader()->setStretchLastSection(true);
    cells->setTextElideMode(Qt::ElideNone);
    cells->setToolTip(tr("Double-click a byte or a row's text to change it"));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c <= bytesPerRow; ++c) {
            // setBytes() and cellEdited() use item() without a null test, so each cell gets its
            // item now, before cellChanged is connected.
            cells->setItem(r, c, new QTableWidgetItem);
        }
    }
    connect(cells, &QTableWidget::cellChanged, this, &MemoryView::cellEdited);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(cells);
    setBytes(0, {});
}

QString MemoryView::follow() const {
    return followBox->currentData().toString();
}

void MemoryView::setFollow(const QString& name) {
    const int i = followBox->findData(name);
    // A changed index emits followChanged, also when it is set from code.
    followBox->setCurrentIndex(i < 0 ? 0 : i);
}

void MemoryView::setBytes(uint32_t base, const QByteArray& bytes) {
    // setText() and setFlags() emit cellChanged; without the flag they would reach cellEdited()
    // and could come out as pokes.
    filling = true;
    shownBase = base;
    // bytes may be shown itself, when cellEdited() puts a refused edit back.
    shown = bytes;
    QStringList heads;
    for (int r = 0; r < rows; ++r) {
        const qsizetype from = static_cast<qsizetype>(r) * bytesPerRow;
        // Six hex digits with leading zeros: base 0x1f0 heads the first row as 0001f0.
        heads << QStringLiteral("%1").arg(base + static_cast<uint32_t>(from), 6, 16,
                                          QLatin1Char('0'));
        for (int c = 0; c < bytesPerRow; ++c) {
            QTableWidgetItem* item = cells->item(r, c);
            // Cells past the end of the data stay empty and cannot be edited, so an edit does not
            // name an address beyond it.
            const bool there = from + c < bytes.size();
            item->setText(
                there ? QStringLiteral("%1").arg(static_cast<unsigned char>(bytes[from + c]), 2, 16,
                                                 QLatin1Char('0'))
                      : QString());
            item->setFlags(there ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                 : Qt::NoItemFlags);
        }
        const QByteArray row = from < bytes.size() ? bytes.mid(from, bytesPerRow) : QByteArray();
        QTableWidgetItem* item = cells->item(r, textColumn);
        item->setText(text(row));
        item->setFlags(row.isEmpty()
                           ? Qt::NoItemFlags
                           : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    }
    cells->setVerticalHeaderLabels(heads);
    cells->resizeColumnsToContents();
    // Room for a row of double-byte characters, never cut short.
    cells->setColumnWidth(textColumn, std::max(cells->columnWidth(textColumn),
                                               cells->fontMetrics().horizontalAdvance(
                                                   QString(bytesPerRow + 4, QLatin1Char('M')))));
    filling = false;
}

QString MemoryView::text(const QByteArray& bytes) {
    const Conversion toUtf8("UTF-8", "SHIFT_JIS");
    QString out;
    // As an example, 41 B1 82 A0 00 comes out as A, U+FF71 (0xFF61 + 0x10), one hiragana character
    // and a dot.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x20 && b < 0x7F) {
            out += QLatin1Char(static_cast<char>(b));
        } else if (b >= 0xA1 && b <= 0xDF) {
            out += QChar(0xFF61 + (b - 0xA1)); // half-width katakana
        } else if (isLead(b) && i + 1 < bytes.size() &&
                   isTrail(static_cast<unsigned char>(bytes[i + 1]))) {
            const QString c = QString::fromUtf8(toUtf8.run(bytes.mid(i, 2)));
            // Two dots stand for the two bytes of a pair that iconv refuses.
            out += c.isEmpty() ? QStringLiteral("..") : c;
            // The trail byte is used up; without this it would be shown again by itself.
            ++i;
        } else {
            // Control bytes land here, and so does a lead byte without its trail, such as one at
            // the end of a row.
            out += QLatin1Char('.');
        }
    }
    return out;
}

QByteArray MemoryView::shiftJis(const QString& text) {
    // Empty when a character has no Shift-JIS form, which cellEdited() treats as a refusal.
    return Conversion("SHIFT_JIS", "UTF-8").run(text.toUtf8());
}

void MemoryView::cellEdited(int row, int column) {
    if (filling) {
        return;
    }
    const uint32_t at = shownBase + static_cast<uint32_t>(row * bytesPerRow);
    QTableWidgetItem* item = cells->item(row, column);
    if (column == textColumn) {
        // The row's bytes from its start, as far as the text goes and the row reaches.
        const qsizetype room = std::min<qsizetype>(
            bytesPerRow, shown.size() - static_cast<qsizetype>(row) * bytesPerRow);
        const QByteArray encoded = shiftJis(item->text());
        if (!encoded.isEmpty() && room > 0) {
            // Text shorter than the row sends just its own bytes; the signal does not cover the
            // rest of the row.
            Q_EMIT poke(at, encoded.left(room));
            return;
        }
    } else {
        bool ok = false;
        const uint32_t v = item->text().trimmed().toUInt(&ok, 16);
        // 1ff parses as hex but does not fit a byte, so it is refused like text that is not a
        // number.
        if (ok && v <= 0xFF) {
            Q_EMIT poke(at + static_cast<uint32_t>(column), QByteArray(1, static_cast<char>(v)));
            return;
        }
    }
    // setBytes() raises filling while it restores the cells, so this does not call cellEdited() to
    // any effect.
    setBytes(shownBase, shown); // refused: as it was
}
