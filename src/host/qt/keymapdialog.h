#pragma once

#include "host/qt/keymap.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

// Edit > Keys: a row per device button with its key; click a key, then press the new one.
// Keys bound twice are marked; Reset to defaults; keys the menus need are refused.
class KeyMapDialog : public QDialog {
    Q_OBJECT
public:
    KeyMapDialog(const KeyMap& map, QWidget* parent);
    const KeyMap& keyMap() const { return map; }
    // Waits for the key of button i (as a click on its key does).
    void capture(size_t i);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void refresh();

    KeyMap map;
    int capturing = -1;
    std::array<QPushButton*, KeyMap::buttonCount> keys{};
    std::array<QLabel*, KeyMap::buttonCount> notes{};
};
