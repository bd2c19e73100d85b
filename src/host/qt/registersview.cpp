#include "host/qt/registersview.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

struct Flag {
    const char* name;
    uint16_t bit;
};
constexpr Flag flagBits[] = {{"Z", Register::ZF},  {"N", Register::NF},  {"C", Register::CF},
                             {"V", Register::VF},  {"ZX", Register::ZX}, {"NX", Register::NX},
                             {"CX", Register::CX}, {"VX", Register::VX}};

} // namespace

RegistersView::RegistersView(QWidget* parent)
    : QWidget(parent), values(new QTableWidget(count, 1, this)) {
    setObjectName(QStringLiteral("registers"));
    values->setHorizontalHeaderLabels({tr("Value")});
    QStringList rows;
    for (const char* n : names) {
        rows << QString::fromLatin1(n);
    }
    values->setVerticalHeaderLabels(rows);
    values->horizontalHeader()->setStretchLastSection(true);
    values->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
    values->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    values->setToolTip(tr("While stopped: double-click a value to change it (0x for hex)"));
    for (int row = 0; row < count; ++row) {
        values->setItem(row, 0, new QTableWidgetItem);
    }
    connect(values, &QTableWidget::cellChanged, this, &RegistersView::cellEdited);
    auto* flagBox = new QGridLayout;
    for (int i = 0; i < 8; ++i) {
        flags[i] = new QCheckBox(QString::fromLatin1(flagBits[i].name), this);
        flagBox->addWidget(flags[i], i / 4, i % 4);
        connect(flags[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (filling) {
                return;
            }
            const auto psw = static_cast<uint16_t>(on ? shown.psw | flagBits[i].bit
                                                      : shown.psw & ~flagBits[i].bit);
            Q_EMIT edited(QStringLiteral("psw"), psw);
        });
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(values);
    layout->addLayout(flagBox);
    setRegisters(Register{}, false);
}

uint32_t RegistersView::value(const Register& r, const QString& name) {
    Register copy = r;
    const uint32_t* fields[] = {&copy.d0, &copy.d1, &copy.d2, &copy.d3, &copy.a0,
                                &copy.a1, &copy.a2, &copy.a3, &copy.pc};
    for (int i = 0; i < 9; ++i) {
        if (name == QLatin1String(names[i])) {
            return *fields[i];
        }
    }
    return name == QLatin1String("mdr") ? r.mdr : name == QLatin1String("psw") ? r.psw : 0;
}

bool RegistersView::setValue(Register& r, const QString& name, uint32_t v) {
    uint32_t* fields[] = {&r.d0, &r.d1, &r.d2, &r.d3, &r.a0, &r.a1, &r.a2, &r.a3, &r.pc};
    for (int i = 0; i < 9; ++i) {
        if (name == QLatin1String(names[i])) {
            *fields[i] = v & 0xFFFFFF;
            return true;
        }
    }
    if (name == QLatin1String("mdr") || name == QLatin1String("psw")) {
        (name == QLatin1String("mdr") ? r.mdr : r.psw) = static_cast<uint16_t>(v);
        return true;
    }
    return false;
}

void RegistersView::setRegisters(const Register& r, bool editable) {
    filling = true;
    shown = r;
    for (int row = 0; row < count; ++row) {
        const QString name = QString::fromLatin1(names[row]);
        const int digits = row >= 9 ? 4 : 6;
        QTableWidgetItem* item = values->item(row, 0);
        item->setText(QStringLiteral("0x%1").arg(value(r, name), digits, 16, QLatin1Char('0')));
        item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    for (int i = 0; i < 8; ++i) {
        flags[i]->setChecked((r.psw & flagBits[i].bit) != 0);
        flags[i]->setEnabled(editable);
    }
    filling = false;
}

void RegistersView::cellEdited(int row, int) {
    if (filling || row < 0 || row >= count) {
        return;
    }
    bool ok = false;
    const uint32_t v = values->item(row, 0)->text().trimmed().toUInt(&ok, 0);
    if (!ok) {
        setRegisters(shown, true); // not a number: the value as it was
        return;
    }
    Q_EMIT edited(QString::fromLatin1(names[row]), v);
}
