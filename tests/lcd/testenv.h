#pragma once

// Test scaffolding: a private option store and a log that records what it is given.

#include "log/log.h"
#include "log/logoutput.h"
#include "option/option.h"

#include <memory>
#include <string>

class CapturedLog {
public:
    explicit CapturedLog(int level = -1) {
        auto out = std::make_unique<Sink>();
        sink = out.get();
        Log::getInstance()->setLogOutput(std::move(out));
        Log::getInstance()->setLogLevel(level);
    }
    ~CapturedLog() {
        Log::getInstance()->freeLogOutput();
        Log::getInstance()->setLogLevel(0);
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
    Sink* sink;
};

// Points the global option store at a fresh store of defaults for the life of the object.
class ScopedOptions {
public:
    ScopedOptions() : saved(option) { option = &store; }
    ~ScopedOptions() { option = saved; }
    ScopedOptions(const ScopedOptions&) = delete;
    ScopedOptions& operator=(const ScopedOptions&) = delete;

    Option* operator->() { return &store; }

private:
    Option store;
    Option* saved;
};
