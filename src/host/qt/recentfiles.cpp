/*
 * Each call reads the list from the settings afresh and writes it back whole, so no copy in memory
 * can go stale.
 */
#include "host/qt/recentfiles.h"

#include <QFileInfo>

namespace {
const QString key = QStringLiteral("recentFiles");
}

QStringList RecentFiles::list() const {
    QStringList files = settings.value(key).toStringList();
    while (files.size() > maxFiles) {
        files.removeLast();
    }
    return files;
}

void RecentFiles::add(const QString& path) {
    // Entries are compared as absolute paths, so a file added again by a relative path moves to
    // the front.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = list();
    files.removeAll(absolute);
    files.prepend(absolute);
    store(files);
}

void RecentFiles::remove(const QString& path) {
    QStringList files = list();
    files.removeAll(QFileInfo(path).absoluteFilePath());
    store(files);
}

void RecentFiles::clear() {
    store({});
}

void RecentFiles::store(const QStringList& files) {
    settings.setValue(key, files.mid(0, maxFiles));
    settings.sync();
}
