#pragma once

#include "log/log.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

class QComboBox;
class QPlainTextEdit;

// View > Log: the log's lines as they come, each with its level, whatever option.cfg routes
// to standard error or a file. Shown from a chosen level up; can be saved and cleared. While it
// is attached it is the listener of its logs (the process's and the machine's, which writes on
// its own once it is configured): messages from any thread are queued and taken by the GUI
// thread.
class LogWindow : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        Log::LogLevel level;
        QString text; // one line, without its line end
    };
    static constexpr size_t maxEntries = 5000;

    // The logs must outlive the window or be let go first with detach().
    LogWindow(QWidget* parent, std::vector<Log*> sources);
    ~LogWindow() override;
    LogWindow(const LogWindow&) = delete;
    LogWindow& operator=(const LogWindow&) = delete;

    // Any thread: the lines of text, at level.
    void add(Log::LogLevel level, const QString& text);
    // GUI thread.
    const std::deque<Entry>& entries() const { return lines; }
    Log::LogLevel shownLevel() const { return shown; }
    void setShownLevel(Log::LogLevel level);
    // Stops listening to the logs (before one of them goes).
    void detach();
    // The lines shown, as saved: "Level: text" each.
    QString text() const;
    bool save(const QString& path) const;
    static QString levelName(Log::LogLevel level);

public Q_SLOTS:
    void clear();
    void saveAs();

Q_SIGNALS:
    // A line arrived (GUI thread).
    void added(Log::LogLevel level, const QString& text);

private Q_SLOTS:
    void takePending();

private:
    static QString format(const Entry& e);
    void rebuild();
    void listen(Log::LogLevel threshold);

    std::vector<Log*> sources;

    QComboBox* levelBox;
    QPlainTextEdit* view;
    std::deque<Entry> lines; // GUI thread
    Log::LogLevel shown = Log::LogLevel::Info;
    std::mutex pendingLock;
    std::vector<Entry> pending; // under pendingLock
    std::atomic<bool> takeAsked{false};
};
