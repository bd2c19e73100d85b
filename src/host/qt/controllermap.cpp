/*
 * Keeps which controller button stands for each device button, as an array indexed by device
 * button. load() and save() translate it to and from SDL's button names in the settings, bind()
 * changes one entry and bitsFor() turns a controller button into device bits. Entries may share a
 * controller button: bind() accepts that and conflictOf() lets the caller find it.
 */
#include "host/qt/controllermap.h"

#include "host/qt/keymap.h"

#include <QObject>
#include <QSettings>

#include <SDL_gamecontroller.h>

namespace {

// In KeyMap's order: filer, menu, el, enter, left, up, right, down.
constexpr std::array<int, ControllerMap::buttonCount> defaultButtons = {
    SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,  SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
};

// load() and save() both build the key here, so they agree on it. The name comes from the bindings
// of a fresh KeyMap, so i has to be an index valid there too.
QString storeKey(size_t i) {
    return QStringLiteral("controller/%1").arg(QLatin1String(KeyMap().bindings()[i].button));
}

// False for none as well, since it is negative; callers that accept none test for it first.
bool known(int b) {
    return b >= 0 && b < SDL_CONTROLLER_BUTTON_MAX;
}

} // namespace

ControllerMap::ControllerMap() : map(defaultButtons) {}

void ControllerMap::resetToDefaults() {
    map = defaultButtons;
}

void ControllerMap::load(const QSettings& store) {
    // Starting from the defaults keeps a second load from leaving bindings of the first in place.
    map = defaultButtons;
    for (size_t i = 0; i < buttonCount; ++i) {
        const QVariant v = store.value(storeKey(i));
        if (!v.isValid()) {
            continue;
        }
        const QString name = v.toString();
        if (name == QLatin1String("none")) {
            map[i] = none;
        } else {
            // SDL's own names ("a", "dpup"): unknown ones keep the default.
            const int b = SDL_GameControllerGetButtonFromString(name.toLatin1().constData());
            // SDL answers -1 for a name it does not know, which is also the value of none. Without
            // this test a misspelt name would unbind the button instead of keeping its default.
            if (known(b)) {
                map[i] = b;
            }
        }
    }
}

void ControllerMap::save(QSettings& store) const {
    for (size_t i = 0; i < buttonCount; ++i) {
        // A default is stored as no entry at all, so a store holds only what differs, and an old
        // entry goes away when the button returns to its default.
        if (map[i] == defaultButtons[i]) {
            store.remove(storeKey(i));
        } else if (map[i] == none) {
            // Unbound needs a word of its own: SDL has no name for -1, and a missing entry would
            // load as the default.
            store.setValue(storeKey(i), QStringLiteral("none"));
        } else {
            store.setValue(storeKey(i), QString::fromLatin1(SDL_GameControllerGetStringForButton(
                                            static_cast<SDL_GameControllerButton>(map[i]))));
        }
    }
}

unsigned short ControllerMap::bitsFor(int controllerButton) const {
    unsigned short bits = 0;
    for (size_t i = 0; i < buttonCount; ++i) {
        // Several entries may match: a controller button bound to device buttons 0 and 3 gives 1 |
        // 8 = 9. The test for none keeps -1 from matching the unbound entries.
        if (controllerButton != none && map[i] == controllerButton) {
            bits |= static_cast<unsigned short>(1u << i); // KeyMap's order is the bits' order
        }
    }
    return bits;
}

// On false the map is unchanged. none is accepted and unbinds the button.
bool ControllerMap::bind(size_t i, int controllerButton) {
    if (i >= buttonCount || (controllerButton != none && !known(controllerButton))) {
        return false;
    }
    map[i] = controllerButton;
    return true;
}

int ControllerMap::conflictOf(size_t i) const {
    for (size_t j = 0; j < buttonCount; ++j) {
        // Two unbound buttons are no conflict. Of several matches the lowest index is returned.
        if (j != i && map[i] != none && map[j] == map[i]) {
            return static_cast<int>(j);
        }
    }
    return -1;
}

QString ControllerMap::buttonName(int b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
        return QStringLiteral("A");
    case SDL_CONTROLLER_BUTTON_B:
        return QStringLiteral("B");
    case SDL_CONTROLLER_BUTTON_X:
        return QStringLiteral("X");
    case SDL_CONTROLLER_BUTTON_Y:
        return QStringLiteral("Y");
    case SDL_CONTROLLER_BUTTON_BACK:
        return QObject::tr("Back");
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return QObject::tr("Guide");
    case SDL_CONTROLLER_BUTTON_START:
        return QObject::tr("Start");
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return QObject::tr("Left stick press");
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return QObject::tr("Right stick press");
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return QObject::tr("Left shoulder");
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return QObject::tr("Right shoulder");
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return QObject::tr("D-pad up");
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return QObject::tr("D-pad down");
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return QObject::tr("D-pad left");
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return QObject::tr("D-pad right");
    case none:
        return QObject::tr("None");
    default:
        // A button SDL knows but the cases above do not name gets SDL's own name; a number outside
        // its range reads as None.
        return known(b) ? QString::fromLatin1(SDL_GameControllerGetStringForButton(
                              static_cast<SDL_GameControllerButton>(b)))
                        : QObject::tr("None");
    }
}
