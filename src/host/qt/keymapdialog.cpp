/*
 * Lets the user edit copies of the key and controller mappings, which the caller reads back
 * through the accessors. A click on a button starts a capture, and the next suitable key press or
 * controller button goes into the copy and ends it. Key and controller captures exclude each
 * other: starting one sets the other's index to -1, the value for none. After a change, refresh()
 * rewrites the rows from the two maps, so the widgets hold no state of their own.
 */
#include "host/qt/keymapdialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KeyMapDialog::KeyMapDialog(const KeyMap& map, const ControllerMap& pads, QWidget* parent)
    : QDialog(parent), map(map), pads(pads) {
    setObjectName(QStringLiteral("Keys mapping"));
    setWindowTitle(tr("Device Keys"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("<b>Button</b>"), this), 0, 0);
    grid->addWidget(new QLabel(tr("<b>Key</b>"), this), 0, 1);
    grid->addWidget(new QLabel(tr("<b>Game controller</b>"), this), 0, 2);
    for (size_t i = 0; i < KeyMap::buttonCount; ++i) {
        // Row 0 holds the headings, so button i sits in row i + 1.
        const int row = static_cast<int>(i) + 1;
        grid->addWidget(new QLabel(QString::fromLatin1(map.bindings()[i].button), this), row, 0);
        keys[i] = new QPushButton(this);
        keys[i]->setObjectName(QString::fromLatin1(map.bindings()[i].button));
        keys[i]->setMinimumWidth(120);
        connect(keys[i], &QPushButton::clicked, this, [this, i] { capture(i); });
        grid->addWidget(keys[i], row, 1);
        padButtons[i] = new QPushButton(this);
        padButtons[i]->setObjectName(QStringLiteral("pad-") +
                                     QString::fromLatin1(map.bindings()[i].button));
        padButtons[i]->setMinimumWidth(140);
        connect(padButtons[i], &QPushButton::clicked, this, [this, i] { captureController(i); });
        grid->addWidget(padButtons[i], row, 2);
        notes[i] = new QLabel(this);
        grid->addWidget(notes[i], row, 3);
    }
    auto* help = new QLabel(tr("Click a key, then press the new one; click a controller button, "
                               "then press it on the controller (Delete for none). The left "
                               "stick moves as the d-pad does. Keys with Ctrl or Alt, the "
                               "function keys, Tab and Escape stay with the menus."),
                            this);
    help->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            [this] {
                // The explicit this-> reaches the dialog's editable copy; the bare name is the
                // constructor's const parameter.
                this->map.resetToDefaults();
                this->pads.resetToDefaults();
                // A capture still waiting is dropped, so the next key press does not overwrite a
                // default just restored.
                capturing = -1;
                capturingPad = -1;
                refresh();
            });
    for (QAbstractButton* b : buttons->buttons()) {
        b->setFocusPolicy(Qt::NoFocus); // keys go to the capture, not to the buttons
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(help);
    layout->addWidget(buttons);
    // The buttons have no captions until this call, which needs the three widget arrays filled.
    refresh();
}

// The prompt is set after refresh(), which would overwrite it; the same refresh() takes away the
// prompt of a capture left unfinished. The index is not checked and must be below buttonCount.
void KeyMapDialog::capture(size_t i) {
    capturing = static_cast<int>(i);
    capturingPad = -1;
    refresh();
    keys[i]->setText(tr("Press a key..."));
}

void KeyMapDialog::captureController(size_t i) {
    capturingPad = static_cast<int>(i);
    capturing = -1;
    refresh();
    padButtons[i]->setText(tr("Press a button..."));
}

// Releases are ignored, so one press and release counts once. When bind() refuses the button the
// capture goes on, and another can be pressed.
void KeyMapDialog::controllerButton(int button, bool down) {
    if (capturingPad < 0 || !down) {
        return;
    }
    if (pads.bind(static_cast<size_t>(capturingPad), button)) {
        capturingPad = -1;
        refresh();
    }
}

void KeyMapDialog::keyPressEvent(QKeyEvent* e) {
    // A controller capture is handled first and uses up the key press. Escape here therefore ends
    // the capture and leaves the dialog open.
    if (capturingPad >= 0 && !e->isAutoRepeat()) {
        if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) {
            pads.bind(static_cast<size_t>(capturingPad), ControllerMap::none);
        }
        capturingPad = -1; // any other key gives up
        refresh();
        e->accept();
        return;
    }
    // With no capture waiting, keys keep their usual dialog meaning, such as Escape to cancel.
    // Repeats from a held key are not taken as a choice.
    if (capturing < 0 || e->isAutoRepeat()) {
        QDialog::keyPressEvent(e);
        return;
    }
    const auto i = static_cast<size_t>(capturing);
    // The modifiers are tested here because bind() sees the bare key: Ctrl+Z would otherwise be
    // stored as Z. After a refusal capturing keeps its value, so the user can try another key at
    // once.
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

// Rewrites the captions and notes of all rows, since one change can create or clear a clash in
// another row. If filer and menu share a key, the filer row says "key also menu" and the menu row
// "key also filer". With three on one key, a row names the first other.
void KeyMapDialog::refresh() {
    const auto name = [this](int j) {
        return QString::fromLatin1(map.bindings()[static_cast<size_t>(j)].button);
    };
    for (size_t i = 0; i < KeyMap::buttonCount; ++i) {
        keys[i]->setText(KeyMap::keyName(map.bindings()[i].key));
        padButtons[i]->setText(ControllerMap::buttonName(pads.buttonOf(i)));
        QStringList clashes;
        if (const int other = map.conflictOf(i); other >= 0) {
            clashes << tr("key also %1").arg(name(other));
        }
        if (const int other = pads.conflictOf(i); other >= 0) {
            clashes << tr("button also %1").arg(name(other));
        }
        notes[i]->setText(clashes.join(QStringLiteral(", ")));
        notes[i]->setStyleSheet(clashes.isEmpty() ? QString() : QStringLiteral("color: #c00000"));
    }
}
