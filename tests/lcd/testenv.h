/*
 * Collects a log's output in a string for as long as the object lives, so a test can search what
 * was logged. The constructor replaces the log's output and level.
 */
#pragma once

// Test scaffolding: a log that records what it is given (the process log, or another one).

#include "log/log.h"
#include "log/logoutput.h"

#include <memory>
#include <string>

class CapturedLog {
public:
    explicit CapturedLog(Log::LogLevel level = Log::LogLevel::Trace)
        : CapturedLog(*Log::getInstance(), level) {}
    CapturedLog(Log& log, Log::LogLevel level) : log(log) {
        auto out = std::make_unique<Sink>();
        // Taken before the move, because the log owns the sink afterwards; text() and contains()
        // need the log to keep it.
        sink = out.get();
        log.setLogOutput(std::move(out));
        log.setLogLevel(level);
    }
    ~CapturedLog() {
        // Ends with no output and level Info, whatever was set before construction.
        log.freeLogOutput();
        log.setLogLevel(Log::LogLevel::Info);
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    const std::string& text() const { return sink->text; }
    bool contains(const std::string& part) const {
        return sink->text.find(part) != std::string::npos;
    }

private:
    struct Sink : LogOutput {
        void output(const char* t) override { text += t; }
        std::string text;
    };
    Log& log;
    Sink* sink;
};
