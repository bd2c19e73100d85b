/*
 * Finds the device button for a host key in a table of eight bindings, by scan code where both
 * sides have one and else by key. The table starts as the defaults; load() lays stored bindings
 * over them through bind(), which refuses reserved keys, and save() stores only what differs from
 * the defaults.
 */
#include "host/qt/keymap.h"

#include <QKeySequence>
#include <QSettings>

namespace {

// X11 key codes (evdev + 8) of the US positions.
constexpr std::array<KeyMap::Binding, KeyMap::buttonCount> defaultKeys = {{
    {"filer", 0x01, Qt::Key_Z, 52},
    {"menu", 0x02, Qt::Key_X, 53},
    {"el", 0x04, Qt::Key_S, 39},
    {"enter", 0x08, Qt::Key_W, 25},
    {"left", 0x10, Qt::Key_Left, 113},
    {"up", 0x20, Qt::Key_Up, 111},
    {"right", 0x40, Qt::Key_Right, 114},
    {"down", 0x80, Qt::Key_Down, 116},
}};

QString storeKey(const char* button) {
    return QStringLiteral("keys/%1").arg(QLatin1String(button));
}

// Scan codes decide alone when both sides have one: a German keyboard sends Y with scan 52 from
// the US Z position, and it still matches filer.
bool same(const KeyMap::Binding& b, int key, uint32_t scan) {
    if (scan != 0 && b.scan != 0) {
        return scan == b.scan;
    }
    return key == b.key;
}

} // namespace

KeyMap::KeyMap() : map(defaultKeys) {}

void KeyMap::resetToDefaults() {
    map = defaultKeys;
}

void KeyMap::load(const QSettings& store) {
    map = defaultKeys;
    for (size_t i = 0; i < buttonCount; ++i) {
        // The form save() writes, key then scan in decimal, such as 90,52. Anything else leaves
        // the default in place.
        const QStringList parts = store.value(storeKey(map[i].button)).toString().split(',');
        if (parts.size() == 2) {
            bool keyOk = false;
            bool scanOk = false;
            const int key = parts[0].toInt(&keyOk);
            const uint32_t scan = parts[1].toUInt(&scanOk);
            if (keyOk && scanOk) {
                bind(i, key, scan); // a reserved key stored by hand is ignored
            }
        }
    }
}

void KeyMap::save(QSettings& store) const {
    for (size_t i = 0; i < buttonCount; ++i) {
        const Binding& b = map[i];
        if (b.key == defaultKeys[i].key && b.scan == defaultKeys[i].scan) {
            // With the entry gone, load() falls back to the default.
            store.remove(storeKey(b.button));
        } else {
            store.setValue(storeKey(b.button), QStringLiteral("%1,%2").arg(b.key).arg(b.scan));
        }
    }
}

unsigned short KeyMap::buttonFor(int key, uint32_t scan) const {
    for (const Binding& b : map) {
        if (same(b, key, scan)) {
            return b.bit;
        }
    }
    return 0;
}

bool KeyMap::isReserved(int key, int modifiers) {
    // Shift is not in this mask, so a shifted letter passes.
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
        return true;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        return true; // the function keys are the menus' shortcuts' own
    }
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Backspace: // rewinds while held
    case Qt::Key_Escape:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_unknown:
    case 0:
        return true;
    default:
        return false;
    }
}

bool KeyMap::bind(size_t i, int key, uint32_t scan) {
    // Modifiers are given as 0 here, so a caller that has them must ask isReserved() itself.
    if (i >= buttonCount || isReserved(key, 0)) {
        return false;
    }
    map[i].key = key;
    map[i].scan = scan;
    return true;
}

// Gives the lowest such index; i must be below buttonCount, as it is used unchecked.
int KeyMap::conflictOf(size_t i) const {
    for (size_t j = 0; j < buttonCount; ++j) {
        if (j != i && (same(map[j], map[i].key, map[i].scan))) {
            return static_cast<int>(j);
        }
    }
    return -1;
}

QString KeyMap::keyName(int key) {
    return QKeySequence(key).toString(QKeySequence::NativeText);
}
