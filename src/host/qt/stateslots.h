#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The save-state files of the desktop: nine slots and the state kept when the window closes,
// per program, in a folder of their own under the user's data folder. Saving to a slot keeps
// what the slot held, so the save can be undone.
class StateSlots {
public:
    static constexpr int count = 9;

    // root: the folder every program's folder goes in.
    explicit StateSlots(QString root) : root(std::move(root)) {}
    void setRoot(const QString& folder) { root = folder; }
    const QString& getRoot() const { return root; }

    // A program's folder: its file name and a hash of its absolute path, so that two
    // programs of one name in different folders keep apart.
    static QString folderName(const QString& programPath);
    QString folder(const QString& programPath) const;
    // Slot n (1 to count), and the state kept at closing.
    QString slotPath(const QString& programPath, int n) const;
    QString resumePath(const QString& programPath) const;

    // What a menu shows of a state file; read once per version of the file.
    struct Info {
        bool present = false;
        QString problem; // why it cannot be loaded, or empty
        QDateTime saved;
        QImage thumbnail;
    };
    Info info(const QString& path);

    // Writes bytes to path (its folder made when missing), atomically. For a slot (n > 0) the
    // old content is kept for undoSave. An error for the user, or empty; on error the file
    // keeps what it had.
    QString write(const QString& path, const std::vector<uint8_t>& bytes, int n = 0);

    // The slot saved last, or 0; undoSave puts back what it held before (a slot that was
    // empty is emptied), and keeps what it replaced, so a second undo redoes the save.
    int undoSlot() const { return undo ? undo->slot : 0; }
    QString undoSave();

private:
    struct Undo {
        int slot;
        QString path;
        std::optional<std::vector<uint8_t>> previous; // none: the slot was empty
    };
    // The file's bytes, none when it does not exist; an error text when it cannot be read.
    static std::optional<std::vector<uint8_t>> contents(const QString& path, QString* error);

    QString root;
    std::optional<Undo> undo;
    struct Cached {
        qint64 size;
        QDateTime modified;
        Info info;
    };
    std::map<QString, Cached> cache;
};
