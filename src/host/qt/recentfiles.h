#pragma once

#include <QSettings>
#include <QStringList>

// The files opened last, newest first, kept in the user's Qt settings (never in option.cfg).
class RecentFiles {
public:
    static constexpr int maxFiles = 8;

    explicit RecentFiles(QSettings& settings) : settings(settings) {}

    QStringList list() const;
    // path to the front (once); the oldest beyond maxFiles drops off.
    void add(const QString& path);
    void remove(const QString& path);
    void clear();

private:
    void store(const QStringList& files);
    QSettings& settings;
};
