#pragma once

#include "host/qt/shortcutmap.h"

#include <QDialog>

#include <vector>

class QDialogButtonBox;
class QKeySequenceEdit;
class QLabel;
class QTableWidget;

// Edit > Shortcuts: every menu entry with its keys; a row's keys are typed in place. Keys
// that may not be a shortcut are refused with the reason; keys used twice are marked and OK
// waits until they are not; Reset to defaults.
class ShortcutsDialog : public QDialog {
    Q_OBJECT
public:
    ShortcutsDialog(const ShortcutMap& map, QWidget* parent);
    const ShortcutMap& shortcutMap() const { return map; }
    // As typing keys into row i does; false when they are refused.
    bool setKeys(size_t i, const QKeySequence& keys);
    bool canAccept() const;
    QString note() const;
    QString rowNote(size_t i) const;

private:
    void refresh();

    ShortcutMap map;
    QTableWidget* table = nullptr;
    std::vector<QKeySequenceEdit*> edits;
    QLabel* noteLabel = nullptr;
    QDialogButtonBox* buttons = nullptr;
};
