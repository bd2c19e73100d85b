#pragma once

#include <QString>

#include <array>

class QSettings;

// The game-controller buttons (SDL's game-controller buttons: A, B, Back, Start, the d-pad,
// ...) of the eight device buttons, one each; none is -1. The left stick moves as the d-pad
// does, so it follows the d-pad's buttons.
class ControllerMap {
public:
    static constexpr size_t buttonCount = 8;
    static constexpr int none = -1;

    ControllerMap();
    // The stored mapping (group "controller"), the defaults for what is not stored.
    void load(const QSettings& store);
    void save(QSettings& store) const;
    void resetToDefaults();

    // The device button bits a controller button stands for (0 for none).
    unsigned short bitsFor(int controllerButton) const;
    // Binds device button i (in KeyMap's order); false for a controller button SDL does not
    // know.
    bool bind(size_t i, int controllerButton);
    int buttonOf(size_t i) const { return map[i]; }
    // The other device button on the same controller button as i, or -1.
    int conflictOf(size_t i) const;
    // "A", "Start", "D-pad up", ...; "None".
    static QString buttonName(int controllerButton);

private:
    std::array<int, buttonCount> map;
};
