#include "log/log.h"

#include "log/logoutputfile.h"
#include "log/logoutputstderr.h"

#include <cstdarg>
#include <cstdio>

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
    return messageLevel == LogLevel::Error || (out && messageLevel >= level) ||
           (listener && messageLevel >= listenerLevel);
}

void Log::output(LogLevel messageLevel, const char* format, ...) {
    const std::lock_guard<std::mutex> hold(lock);
    if (!accepts(messageLevel)) {
        return;
    }
    char buffer[maxMessage];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    write(messageLevel, buffer);
}

void Log::output2(LogLevel messageLevel, const char* text) {
    const std::lock_guard<std::mutex> hold(lock);
    if (accepts(messageLevel)) {
        write(messageLevel, text);
    }
}

void Log::write(LogLevel messageLevel, const char* text) {
    if (listener && messageLevel >= listenerLevel) {
        listener(messageLevel, text);
    }
    if (messageLevel != LogLevel::Error && !(out && messageLevel >= level)) {
        return; // for the listener only
    }
    // An error that the configured output cannot take still reaches standard error.
    if (out && (out->isOpen() || messageLevel != LogLevel::Error)) {
        out->output(text);
    } else {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

void Log::setLogOutput(std::unique_ptr<LogOutput> newOut) {
    const std::lock_guard<std::mutex> hold(lock);
    out = std::move(newOut);
}

void Log::freeLogOutput() {
    const std::lock_guard<std::mutex> hold(lock);
    out.reset();
}

void Log::setListener(Listener newListener, LogLevel threshold) {
    const std::lock_guard<std::mutex> hold(lock);
    listener = std::move(newListener);
    listenerLevel = threshold;
}

void Log::setLogLevel(LogLevel newLevel) {
    const std::lock_guard<std::mutex> hold(lock);
    level = newLevel;
}

Log::LogLevel Log::getLogLevel() const {
    const std::lock_guard<std::mutex> hold(lock);
    return level;
}
