#pragma once

#include "host/qt/controllermap.h"
#include "host/qt/keymap.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

// Edit > Device Keys: a row per device button with its key and its game-controller button;
// click one, then press the new key or controller button (Delete leaves a controller button
// unset). Keys and buttons bound twice are marked; Reset to defaults; keys the menus need are
// refused.
class KeyMapDialog : public QDialog {
    Q_OBJECT
public:
    KeyMapDialog(const KeyMap& map, const ControllerMap& pads, QWidget* parent);
    const KeyMap& keyMap() const { return map; }
    const ControllerMap& controllerMap() const { return pads; }
    // Waits for the key of button i (as a click on its key does).
    void capture(size_t i);
    // Waits for the controller button of button i (as a click on it does).
    void captureController(size_t i);
    bool isCapturingController() const { return capturingPad >= 0; }

public Q_SLOTS:
    // A controller button went down or up (SDL_GameControllerButton).
    void controllerButton(int button, bool down);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void refresh();

    KeyMap map;
    ControllerMap pads;
    int capturing = -1;
    int capturingPad = -1;
    std::array<QPushButton*, KeyMap::buttonCount> keys{};
    std::array<QPushButton*, KeyMap::buttonCount> padButtons{};
    std::array<QLabel*, KeyMap::buttonCount> notes{};
};
