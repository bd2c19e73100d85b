#pragma once

#include <QString>

#include <array>
#include <cstdint>

class QSettings;

// The host keys of the eight device buttons. The defaults go by key position (the keys that
// are Z, X, S and W on a US keyboard, and the cursor keys), through the scan code, so other
// layouts get the same places; where the platform gives no scan code, by the key. A key the
// user chooses is kept with both. Keys the menus need (with a modifier, the function keys,
// Tab, Escape) cannot be chosen, so no mapping locks the user out.
class KeyMap {
public:
    struct Binding {
        const char* button; // the device button's name
        unsigned short bit;
        int key;       // Qt::Key
        uint32_t scan; // native scan code; 0 for none
    };
    static constexpr size_t buttonCount = 8;

    KeyMap();
    // The stored mapping (group "keys"), the defaults for what is not stored.
    void load(const QSettings& store);
    void save(QSettings& store) const;
    void resetToDefaults();

    // The button bit a key event stands for; 0 for none.
    unsigned short buttonFor(int key, uint32_t scan) const;
    // Binds button i; false for a key that cannot be chosen.
    bool bind(size_t i, int key, uint32_t scan);
    static bool isReserved(int key, int modifiers);
    // The other button bound to the same key as button i, or -1.
    int conflictOf(size_t i) const;
    const std::array<Binding, buttonCount>& bindings() const { return map; }
    static QString keyName(int key);

private:
    std::array<Binding, buttonCount> map;
};
