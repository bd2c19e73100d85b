/*
 * Keeps the menu shortcuts in the order of add() and decides which keys they may take. An entry's
 * place in that order is the index that set() and conflictOf() use. set() turns forbidden keys
 * away but lets duplicates in; conflictOf() finds those afterwards. load() looks up only entries
 * already added, so add() comes first.
 */
#include "host/qt/shortcutmap.h"

#include <QObject>
#include <QSettings>

#include <utility>

namespace {

QString storeKey(const QString& id) {
    return QStringLiteral("shortcuts/") + id;
}

} // namespace

ShortcutMap::ShortcutMap(QString menuLetters) : letters(std::move(menuLetters).toUpper()) {}

void ShortcutMap::add(const QString& id, const QString& title, const QKeySequence& defaults) {
    list.push_back({id, title, defaults, defaults});
}

QString ShortcutMap::refusal(const QKeySequence& keys) const {
    if (keys.isEmpty()) {
        return {};
    }
    if (keys.count() > 1) {
        return QObject::tr("one key with its modifiers, please");
    }
    const QKeyCombination chord = keys[0];
    const int key = chord.key();
    const Qt::KeyboardModifiers mods = chord.keyboardModifiers();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        return QObject::tr("Tab is the fast-forward key");
    }
    if (key == Qt::Key_Escape) {
        return QObject::tr("Escape closes menus and dialogs");
    }
    // Shift+F10 is refused too, while Ctrl+F10 passes.
    if (key == Qt::Key_F10 && (mods & ~Qt::ShiftModifier) == 0) {
        return QObject::tr("F10 opens the menu bar");
    }
    // Qt's codes for A to Z are the capital letters' own, hence the upper-cased letters. With
    // "FE", Alt+F is refused and Ctrl+Alt+F is not.
    if (mods == Qt::AltModifier && key >= Qt::Key_A && key <= Qt::Key_Z &&
        letters.contains(QChar(key))) {
        return QObject::tr("Alt+%1 opens a menu").arg(QChar(key));
    }
    const bool function = key >= Qt::Key_F1 && key <= Qt::Key_F35;
    if (!function && (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) {
        return QObject::tr("keys without Ctrl or Alt are the device buttons'");
    }
    return {};
}

bool ShortcutMap::set(size_t i, const QKeySequence& keys) {
    if (i >= list.size() || !refusal(keys).isEmpty()) {
        return false;
    }
    list[i].keys = keys;
    return true;
}

// Entries without keys never clash. If 0, 2 and 5 share keys, 0 gets 2 and the others get 0.
int ShortcutMap::conflictOf(size_t i) const {
    if (i >= list.size() || list[i].keys.isEmpty()) {
        return -1;
    }
    for (size_t j = 0; j < list.size(); ++j) {
        if (j != i && list[j].keys == list[i].keys) {
            return static_cast<int>(j);
        }
    }
    return -1;
}

bool ShortcutMap::hasConflicts() const {
    for (size_t i = 0; i < list.size(); ++i) {
        if (conflictOf(i) >= 0) {
            return true;
        }
    }
    return false;
}

void ShortcutMap::resetToDefaults() {
    for (Entry& e : list) {
        e.keys = e.defaults;
    }
}

int ShortcutMap::find(const QString& id) const {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ShortcutMap::load(const QSettings& store) {
    resetToDefaults();
    for (size_t i = 0; i < list.size(); ++i) {
        const QVariant v = store.value(storeKey(list[i].id));
        // An invalid value means nothing is stored, so the default stays; keys that set() refuses
        // leave it too.
        if (v.isValid()) {
            set(i, QKeySequence::fromString(v.toString(), QKeySequence::PortableText));
        }
    }
    // Stored keys that clash (edited by hand) give way to the defaults.
    for (size_t i = 0; i < list.size(); ++i) {
        // Earlier resets count here: if 0 and 1 share keys, 0 goes back first and 1 keeps its own
        // unless they still clash.
        if (conflictOf(i) >= 0) {
            list[i].keys = list[i].defaults;
        }
    }
}

void ShortcutMap::save(QSettings& store) const {
    for (const Entry& e : list) {
        // Removing the entry drops an earlier choice and lets it follow a default that changes
        // later.
        if (e.keys == e.defaults) {
            store.remove(storeKey(e.id));
        } else {
            store.setValue(storeKey(e.id), e.keys.toString(QKeySequence::PortableText));
        }
    }
}
