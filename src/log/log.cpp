/*
 * Takes messages from callers and hands them to a listener and an output. Both output calls first
 * choose this log or its parent, then hold the chosen log's lock through the accept test and the
 * write, so messages of different threads do not mix within one log. The lock is not recursive, so
 * no method may call another that takes it while holding it.
 */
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
    getInstance()->configure(type, level, file);
}

// Holds no lock itself, since each setter takes it. Even type 0 goes through setLogOutput, so the
// log counts as configured and stops forwarding.
void Log::configure(int type, LogLevel newLevel, const char* file) {
    switch (type) {
    case 0:
        setLogOutput(nullptr);
        break;
    case 1:
        setLogOutput(std::make_shared<LogOutputStderr>());
        break;
    case 2:
        setLogOutput(std::make_shared<LogOutputFile>(file));
        break;
    default:
        break;
    }
    setLogLevel(newLevel);
}

void Log::follow(const Log& other) {
    if (&other == this) {
        return;
    }
    std::shared_ptr<LogOutput> otherOut;
    LogLevel otherLevel;
    {
        // The two locks are held one after the other, not together, so two logs following each
        // other at once cannot deadlock.
        const std::lock_guard<std::mutex> hold(other.lock);
        otherOut = other.out;
        otherLevel = other.level;
    }
    const std::lock_guard<std::mutex> hold(lock);
    configured = true;
    out = std::move(otherOut);
    level = otherLevel;
}

bool Log::forwards() const {
    if (parent == nullptr) {
        return false;
    }
    const std::lock_guard<std::mutex> hold(lock);
    return !configured;
}

// With a threshold of 5, a Warning fails the output's test (1 >= 5) while an Error still passes.
bool Log::accepts(LogLevel messageLevel) const {
    return messageLevel == LogLevel::Error || (out && messageLevel >= level) ||
           (listener && messageLevel >= listenerLevel);
}

void Log::output(LogLevel messageLevel, const char* format, ...) {
    // forwards() has released this log's lock when it returns; keeping it would hang the next line
    // when the target is this log.
    Log* to = forwards() ? parent : this;
    const std::lock_guard<std::mutex> hold(to->lock);
    if (!to->accepts(messageLevel)) {
        return;
    }
    char buffer[maxMessage];
    va_list args;
    va_start(args, format);
    // Cuts at 1023 characters, leaving room for the closing zero.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    to->write(messageLevel, buffer);
}

void Log::output2(LogLevel messageLevel, const char* text) {
    Log* to = forwards() ? parent : this;
    const std::lock_guard<std::mutex> hold(to->lock);
    if (to->accepts(messageLevel)) {
        to->write(messageLevel, text);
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

void Log::setLogOutput(std::shared_ptr<LogOutput> newOut) {
    const std::lock_guard<std::mutex> hold(lock);
    configured = true;
    out = std::move(newOut);
}

// Leaves configured alone, so a log still forwarding goes on doing so.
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
    configured = true;
    level = newLevel;
}

Log::LogLevel Log::getLogLevel() const {
    if (forwards()) {
        return parent->getLogLevel();
    }
    const std::lock_guard<std::mutex> hold(lock);
    return level;
}
