#pragma once

#include "log/logoutput.h"

#include <functional>
#include <memory>
#include <mutex>

// A log: a level threshold in front of a replaceable output. Errors always get out: to
// standard error when no output is set or the output could not be opened.
// There is one for the process (getInstance(), the front end's sink) and one per machine. A
// machine's log passes its messages on to the process log until it is given its own level or
// output, so two machines in one process can keep their own while a lone one needs no setup.
// Safe to call from any thread: each message is formatted in its own buffer and written whole;
// an output shared by several logs gets whole messages from each.
class Log {
public:
    // Severities in rising order. A threshold read from settings may lie outside them: any int
    // is a valid value, and compares by its number.
    enum class LogLevel : int { Trace = -1, Info = 0, Warning = 1, Error = 2 };

    // A log of its own: no output, threshold Info. With a parent, it passes messages on to the
    // parent until it is configured (configure, setLogOutput, setLogLevel); the parent must
    // outlive it.
    explicit Log(Log* parent = nullptr) : parent(parent) {}
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // The process-wide log.
    static Log* getInstance();

    // Configures the process log, as configure().
    static void setup(int type, LogLevel level, const char* file);
    // Type 0 no output, 1 standard error, 2 appending to file; any other type keeps the present
    // output. The threshold becomes level in every case.
    void configure(int type, LogLevel level, const char* file);
    // Takes the output and threshold of other, sharing its output.
    void follow(const Log& other);

    void output(LogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // As output, with text written unchanged.
    void output2(LogLevel level, const char* text);
    void setLogOutput(std::shared_ptr<LogOutput> out);
    void freeLogOutput();
    void setLogLevel(LogLevel level);
    LogLevel getLogLevel() const;

    // Sees every message at or above its own threshold, whatever the output does with it (a
    // front end's log window). It is called with the log's lock held, on the logging thread,
    // and must not log. An empty function removes it.
    using Listener = std::function<void(LogLevel, const char* text)>;
    void setListener(Listener listener, LogLevel threshold);

    // Longest message text written; longer ones are cut.
    static constexpr int maxMessage = 1024;

private:
    // Whether messages go to the parent: it has one and this log is not configured yet.
    bool forwards() const;
    // Both with the lock held.
    bool accepts(LogLevel level) const;
    void write(LogLevel level, const char* text);

    Log* const parent;
    mutable std::mutex lock;
    bool configured = false;
    std::shared_ptr<LogOutput> out;
    LogLevel level = LogLevel::Info;
    Listener listener;
    LogLevel listenerLevel = LogLevel::Info;
};
