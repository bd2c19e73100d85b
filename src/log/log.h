#pragma once

#include <memory>

// Destination of log text.
class LogOutput {
public:
    virtual ~LogOutput() = default;
    virtual void output(const char* text) = 0;
};

// The process-wide log: a level threshold in front of a replaceable output. Errors (level 2)
// always get out, to standard error when no output is set.
class Log {
public:
    using LogLevel = int;

    static Log* getInstance();

    void output(LogLevel level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void output2(LogLevel level, const char* text);
    void setLogOutput(std::unique_ptr<LogOutput> out);
    void freeLogOutput();
    void setLogLevel(LogLevel level);
    LogLevel getLogLevel() const { return level; }

private:
    Log() = default;
    void write(LogLevel level, const char* text);

    std::unique_ptr<LogOutput> out;
    LogLevel level = 0;
};
