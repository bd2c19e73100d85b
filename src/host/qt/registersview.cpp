#include "host/qt/registersview.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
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
    : QWidget(parent), values(new QTableWidget(6, 4, this)) {
    setObjectName(QStringLiteral("registers"));
    values->horizontalHeader()->hide();
    values->verticalHeader()->hide();
    values->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    values->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    values->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    values->setToolTip(tr("While stopped: double-click a value to change it (0x for hex)"));
    for (int row = 0; row < values->rowCount(); ++row) {
        for (int column = 0; column < values->columnCount(); ++column) {
            auto* cell = new QTableWidgetItem;
            cell->setFlags(Qt::NoItemFlags);
            values->setItem(row, column, cell);
        }
    }
    for (int i = 0; i < count; ++i) {
        QTableWidgetItem* name = values->item(rowOf(i), columnOf(i) - 1);
        name->setText(QString::fromLatin1(names[i]));
        name->setFlags(Qt::ItemIsEnabled);
        name->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    values->setFixedHeight(values->verticalHeader()->defaultSectionSize() * values->rowCount() +
                           2 * values->frameWidth());
    connect(values, &QTableWidget::cellChanged, this, &RegistersView::cellEdited);
    auto* flagBox = new QHBoxLayout;
    for (int i = 0; i < 8; ++i) {
        flags[i] = new QCheckBox(QString::fromLatin1(flagBits[i].name), this);
        flagBox->addWidget(flags[i]);
        connect(flags[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (filling) {
                return;
            }
            const auto psw = static_cast<uint16_t>(on ? shown.psw | flagBits[i].bit
                                                      : shown.psw & ~flagBits[i].bit);
            Q_EMIT edited(QStringLiteral("psw"), psw);
        });
    }
    flagBox->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(values);
    layout->addLayout(flagBox);
    setRegisters(Register{}, false);
}

QTableWidgetItem* RegistersView::item(const QString& name) const {
    for (int i = 0; i < count; ++i) {
        if (name == QLatin1String(names[i])) {
            return values->item(rowOf(i), columnOf(i));
        }
    }
    return nullptr;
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
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        const int digits = i >= 9 ? 4 : 6;
        QTableWidgetItem* cell = values->item(rowOf(i), columnOf(i));
        cell->setText(QStringLiteral("0x%1").arg(value(r, name), digits, 16, QLatin1Char('0')));
        cell->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    for (int i = 0; i < 8; ++i) {
        flags[i]->setChecked((r.psw & flagBits[i].bit) != 0);
        flags[i]->setEnabled(editable);
    }
    filling = false;
}

void RegistersView::cellEdited(int row, int column) {
    if (filling) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (rowOf(i) != row || columnOf(i) != column) {
            continue;
        }
        bool ok = false;
        const uint32_t v = values->item(row, column)->text().trimmed().toUInt(&ok, 0);
        if (!ok) {
            setRegisters(shown, true); // not a number: the value as it was
            return;
        }
        Q_EMIT edited(QString::fromLatin1(names[i]), v);
        return;
    }
}
