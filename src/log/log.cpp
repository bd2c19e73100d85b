#include "log/log.h"

#include "log/logoutputfile.h"
#include "log/logoutputstderr.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr Log::LogLevel errorLevel = 2;

} // namespace

Log* Log::getInstance() {
    static Log instance;
    return &instance;
}

void Log::setup(int type, LogLevel level, const char* file) {
    Log* log = getInstance();
    switch (type) {
    case 0:
        log->setLogOutput(nullptr);
        break;
    case 1:
        log->setLogOutput(std::make_unique<LogOutputStderr>());
        break;
    case 2:
        log->setLogOutput(std::make_unique<LogOutputFile>(file));
        break;
    default:
        break;
    }
    log->setLogLevel(level);
}

bool Log::accepts(LogLevel messageLevel) const {
    return messageLevel == errorLevel || (out && messageLevel >= level);
}

void Log::output(LogLevel messageLevel, const char* format, ...) {
    if (!accepts(messageLevel)) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    write(messageLevel, buffer.data());
}

void Log::output2(LogLevel messageLevel, const char* text) {
    if (accepts(messageLevel)) {
        write(messageLevel, text);
    }
}

void Log::write(LogLevel messageLevel, const char* text) {
    // An error that the configured output cannot take still reaches standard error.
    if (out && (out->isOpen() || messageLevel != errorLevel)) {
        out->output(text);
    } else {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

void Log::setLogOutput(std::unique_ptr<LogOutput> newOut) {
    freeLogOutput();
    out = std::move(newOut);
}

void Log::freeLogOutput() {
    out.reset();
}

void Log::setLogLevel(LogLevel newLevel) {
    level = newLevel;
}
