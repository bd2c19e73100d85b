/*
 * Edits a copy of the shortcut map in a table with one row per entry; the caller's map stays as it
 * was. Entry, row and key field share one index. A change goes through setKeys(), which asks the
 * map whether the keys are allowed, and refresh() then brings fields, clash notes and the OK
 * button in line with the map. Clashing keys are taken and marked, so two entries can swap keys by
 * way of a clash, but they hold back OK.
 */
#include "host/qt/shortcutsdialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ShortcutsDialog::ShortcutsDialog(const ShortcutMap& map, QWidget* parent)
    : QDialog(parent), map(map) {
    setObjectName(QStringLiteral("Shortcuts"));
    setWindowTitle(tr("Shortcuts"));
    const auto& entries = map.entries();
    table = new QTableWidget(static_cast<int>(entries.size()), 3, this);
    table->setHorizontalHeaderLabels({tr("Menu entry"), tr("Keys"), QString()});
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int row = static_cast<int>(i);
        table->setItem(row, 0, new QTableWidgetItem(entries[i].title));
        auto* edit = new QKeySequenceEdit(entries[i].keys, table);
        edit->setObjectName(entries[i].id);
        edit->setClearButtonEnabled(true);
        connect(edit, &QKeySequenceEdit::editingFinished, this, [this, i, edit] {
            if (!setKeys(i, edit->keySequence())) {
                edit->setKeySequence(this->map.entries()[i].keys);
            }
        });
        // Clearing a field is taken at once; other changes wait for editingFinished, when the key
        // press is complete.
        connect(edit, &QKeySequenceEdit::keySequenceChanged, this, [this, i, edit] {
            if (edit->keySequence().isEmpty()) {
                setKeys(i, {}); // the clear button
            }
        });
        edits.push_back(edit);
        table->setCellWidget(row, 1, edit);
        // refresh() and rowNote() use this item without a null check, so every row needs one.
        table->setItem(row, 2, new QTableWidgetItem);
    }
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setMinimumSize(560, 360);
    noteLabel = new QLabel(this);
    noteLabel->setWordWrap(true);
    auto* help = new QLabel(tr("Click a row's keys and press the new ones. Shortcuts need Ctrl or "
                               "Alt, or are function keys; the other keys are the device "
                               "buttons'. F10 and Alt with a menu's letter always open the "
                               "menus."),
                            this);
    help->setWordWrap(true);
    buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (canAccept()) {
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            [this] {
                // Plain map would name the constructor's const parameter; the copy to change is
                // the member.
                this->map.resetToDefaults();
                noteLabel->clear();
                refresh();
            });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(help);
    layout->addWidget(noteLabel);
    layout->addWidget(buttons);
    // Comes last because refresh() needs the fields, the note items and the buttons.
    refresh();
}

bool ShortcutsDialog::setKeys(size_t i, const QKeySequence& keys) {
    const QString why = map.refusal(keys);
    if (!why.isEmpty()) {
        noteLabel->setText(
            tr("%1 cannot be a shortcut: %2.").arg(keys.toString(QKeySequence::NativeText), why));
        // The map still has the old keys, so this puts them back in the field. The message stays,
        // as refresh() leaves noteLabel alone.
        refresh();
        return false;
    }
    map.set(i, keys);
    noteLabel->clear();
    refresh();
    return true;
}

bool ShortcutsDialog::canAccept() const {
    return !map.hasConflicts();
}

QString ShortcutsDialog::note() const {
    return noteLabel->text();
}

QString ShortcutsDialog::rowNote(size_t i) const {
    return table->item(static_cast<int>(i), 2)->text();
}

void ShortcutsDialog::refresh() {
    const auto& entries = map.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        // Setting a field to no keys emits keySequenceChanged, which leads through setKeys() back
        // here; the nested pass finds that field equal and goes no further.
        if (edits[i]->keySequence() != entries[i].keys) {
            edits[i]->setKeySequence(entries[i].keys);
        }
        const int other = map.conflictOf(i);
        QTableWidgetItem* note = table->item(static_cast<int>(i), 2);
        // If rows 0 and 2 have the same keys, each names the other's title. With three alike, a
        // row names only the first other one.
        note->setText(other < 0 ? QString()
                                : tr("also %1").arg(entries[static_cast<size_t>(other)].title));
        note->setForeground(QColor(0xc0, 0, 0));
    }
    // Runs after every change, so OK comes back as soon as the last clash is gone.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(canAccept());
}
