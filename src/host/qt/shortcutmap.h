#pragma once

#include <QKeySequence>
#include <QString>

#include <vector>

class QSettings;

// The menus' shortcuts, rebindable. A shortcut has Ctrl, Alt or Meta, or is a function key:
// keys without them are the device buttons' (so neither can take the other's), and the keys
// that reach the menus themselves (F10, Alt with a menu's letter) and Tab (fast-forward) and
// Escape stay as they are, so no mapping locks the user out of the menus.
class ShortcutMap {
public:
    struct Entry {
        QString id;    // kept in the settings by it
        QString title; // "View > Zoom > 2x"
        QKeySequence defaults;
        QKeySequence keys;
    };

    // menuLetters: the menu bar's mnemonics (F for &File, ...).
    explicit ShortcutMap(QString menuLetters = {});
    void add(const QString& id, const QString& title, const QKeySequence& defaults);

    // Empty when keys may be a shortcut, else why not. An empty sequence (none) may.
    QString refusal(const QKeySequence& keys) const;
    // False (and nothing changes) for keys that may not be a shortcut.
    bool set(size_t i, const QKeySequence& keys);
    // The other entry with the same keys, or -1.
    int conflictOf(size_t i) const;
    bool hasConflicts() const;
    void resetToDefaults();

    // The stored keys (group "shortcuts"), the defaults for what is not stored or refused.
    void load(const QSettings& store);
    void save(QSettings& store) const;

    const std::vector<Entry>& entries() const { return list; }
    int find(const QString& id) const;

private:
    QString letters;
    std::vector<Entry> list;
};
