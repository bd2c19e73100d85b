#include "host/qt/keymapdialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KeyMapDialog::KeyMapDialog(const KeyMap& map, QWidget* parent) : QDialog(parent), map(map) {
    setObjectName(QStringLiteral("Keys mapping"));
    setWindowTitle(tr("Device Keys"));
    auto* grid = new QGridLayout;
    for (size_t i = 0; i < KeyMap::buttonCount; ++i) {
        const int row = static_cast<int>(i);
        grid->addWidget(new QLabel(QString::fromLatin1(map.bindings()[i].button), this), row, 0);
        keys[i] = new QPushButton(this);
        keys[i]->setObjectName(QString::fromLatin1(map.bindings()[i].button));
        keys[i]->setMinimumWidth(120);
        connect(keys[i], &QPushButton::clicked, this, [this, i] { capture(i); });
        grid->addWidget(keys[i], row, 1);
        notes[i] = new QLabel(this);
        grid->addWidget(notes[i], row, 2);
    }
    auto* help = new QLabel(tr("Click a key, then press the new one. Keys with Ctrl or Alt, "
                               "Tab, Escape, F1, F10 and F11 stay with the menus."),
                            this);
    help->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            [this] {
                this->map.resetToDefaults();
                capturing = -1;
                refresh();
            });
    for (QAbstractButton* b : buttons->buttons()) {
        b->setFocusPolicy(Qt::NoFocus); // keys go to the capture, not to the buttons
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(help);
    layout->addWidget(buttons);
    refresh();
}

void KeyMapDialog::capture(size_t i) {
    capturing = static_cast<int>(i);
    refresh();
    keys[i]->setText(tr("Press a key..."));
}

void KeyMapDialog::keyPressEvent(QKeyEvent* e) {
    if (capturing < 0 || e->isAutoRepeat()) {
        QDialog::keyPressEvent(e);
        return;
    }
    const auto i = static_cast<size_t>(capturing);
    if (KeyMap::isReserved(e->key(), e->modifiers()) ||
        !map.bind(i, e->key(), e->nativeScanCode())) {
        notes[i]->setText(tr("%1 stays with the menus").arg(KeyMap::keyName(e->key())));
        e->accept();
        return;
    }
    capturing = -1;
    refresh();
    e->accept();
}

void KeyMapDialog::refresh() {
    for (size_t i = 0; i < KeyMap::buttonCount; ++i) {
        keys[i]->setText(KeyMap::keyName(map.bindings()[i].key));
        const int other = map.conflictOf(i);
        notes[i]->setText(other < 0 ? QString()
                                    : tr("also %1").arg(QString::fromLatin1(
                                          map.bindings()[static_cast<size_t>(other)].button)));
        notes[i]->setStyleSheet(other < 0 ? QString() : QStringLiteral("color: #c00000"));
    }
}
