/*
 * Maps a program's path to its state files, describes those files for display, and writes them
 * with one level of undo. Callers get a path from slotPath or resumePath and hand it to info or
 * write. A successful write or undoSave drops the path's cache entry, so the next info reads the
 * file again.
 */
#include "host/qt/stateslots.h"

#include "base/serializer.h"
#include "host/common/statefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

QString StateSlots::folderName(const QString& programPath) {
    const QFileInfo file(programPath);
    // Twelve hex digits keep 48 bits of the hash, so game.exf gets a folder named "game.exf-" and
    // twelve digits. Symbolic links are not resolved, so a program opened through a link gets
    // another folder.
    const QByteArray hash =
        QCryptographicHash::hash(file.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1);
    return file.fileName() + QLatin1Char('-') + QString::fromLatin1(hash.toHex().left(12));
}

QString StateSlots::folder(const QString& programPath) const {
    return root + QLatin1Char('/') + folderName(programPath);
}

QString StateSlots::slotPath(const QString& programPath, int n) const {
    return folder(programPath) + QStringLiteral("/slot%1.vst").arg(n);
}

QString StateSlots::resumePath(const QString& programPath) const {
    return folder(programPath) + QStringLiteral("/resume.vst");
}

StateSlots::Info StateSlots::info(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) {
        cache.erase(path);
        return {};
    }
    const auto it = cache.find(path);
    if (it != cache.end() && it->second.size == file.size() &&
        it->second.modified == file.lastModified()) {
        return it->second.info;
    }
    Info info;
    info.present = true;
    info.saved = file.lastModified();
    // A file refused with StateException still counts as present, with problem set and no
    // thumbnail. That result is cached too, so the file is not decoded again until its size or
    // time changes.
    try {
        const StateFile::Contents c = StateFile::decode(StateFile::read(path.toStdString()));
        info.thumbnail =
            QImage::fromData(c.thumbnail.data(), static_cast<int>(c.thumbnail.size()), "PNG");
    } catch (const StateException& e) {
        info.problem = QString::fromStdString(e.getReason());
    }
    cache[path] = {file.size(), file.lastModified(), info};
    return info;
}

// An absent file and an unreadable one both give nullopt; only the error text tells them apart. It
// is set only on failure, so callers pass an empty string and test it first.
std::optional<std::vector<uint8_t>> StateSlots::contents(const QString& path, QString* error) {
    QFile file(path);
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QObject::tr("Cannot read %1 to keep it: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

QString StateSlots::write(const QString& path, const std::vector<uint8_t>& bytes, int n) {
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) {
        return QObject::tr("Cannot make the folder %1.").arg(dir);
    }
    std::optional<Undo> kept;
    if (n > 0) {
        QString error;
        kept = Undo{n, path, contents(path, &error)};
        if (!error.isEmpty()) {
            return error; // saving over it would lose it for good
        }
    }
    try {
        StateFile::write(path.toStdString(), bytes);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    cache.erase(path); // a file rewritten within the clock's grain looks unchanged
    // Replaced only after the write succeeded, so a failed save leaves the earlier undo usable.
    // With n = 0 it stays untouched.
    if (kept) {
        undo = std::move(kept);
    }
    return {};
}

QString StateSlots::undoSave() {
    if (!undo) {
        return QObject::tr("No save to undo.");
    }
    QString error;
    std::optional<std::vector<uint8_t>> now = contents(undo->path, &error);
    if (!error.isEmpty()) {
        return error;
    }
    if (undo->previous) {
        try {
            StateFile::write(undo->path.toStdString(), *undo->previous);
        } catch (const std::exception& e) {
            return QString::fromLocal8Bit(e.what());
        }
    } else if (QFile::exists(undo->path) && !QFile::remove(undo->path)) {
        return QObject::tr("Cannot empty %1.").arg(undo->path);
    }
    cache.erase(undo->path);
    // Swaps the two contents: if A was overwritten by B, the first undo writes A and keeps B, the
    // next writes B and keeps A.
    undo->previous = std::move(now);
    return {};
}
