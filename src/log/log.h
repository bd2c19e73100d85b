#pragma once

#include "log/logoutput.h"

#include <functional>
#include <memory>
#include <mutex>

// The process-wide log: a level threshold in front of a replaceable output. Errors always get
// out: to standard error when no output is set or the output could not be opened.
// Safe to call from any thread: each message is formatted in its own buffer and written whole.
class Log {
public:
    // Severities in rising order. A threshold read from settings may lie outside them: any int
    // is a valid value, and compares by its number.
    enum class LogLevel : int { Trace = -1, Info = 0, Warning = 1, Error = 2 };

    static Log* getInstance();

    // Configures the instance: type 0 no output, 1 standard error, 2 appending to file; any other
    // type keeps the present output. The threshold becomes level in every case.
    static void setup(int type, LogLevel level, const char* file);

    void output(LogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // As output, with text written unchanged.
    void output2(LogLevel level, const char* text);
    void setLogOutput(std::unique_ptr<LogOutput> out);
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
    Log() = default;
    // Both with the lock held.
    bool accepts(LogLevel level) const;
    void write(LogLevel level, const char* text);

    mutable std::mutex lock;
    std::unique_ptr<LogOutput> out;
    LogLevel level = LogLevel::Info;
    Listener listener;
    LogLevel listenerLevel = LogLevel::Info;
};
