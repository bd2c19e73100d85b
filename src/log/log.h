#pragma once

#include "log/logoutput.h"

#include <array>
#include <memory>

// The process-wide log: a level threshold in front of a replaceable output. Errors (level 2)
// always get out: to standard error when no output is set or the output could not be opened.
class Log {
public:
    using LogLevel = int;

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
    LogLevel getLogLevel() const { return level; }

private:
    Log() = default;
    bool accepts(LogLevel level) const;
    void write(LogLevel level, const char* text);

    std::unique_ptr<LogOutput> out;
    LogLevel level = 0;
    std::array<char, 1024> buffer{}; // formatted text of the message being written
};
