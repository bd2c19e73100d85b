#pragma once

#include "log/logoutput.h"

#include <cstdio>
#include <memory>

// Log text appended to a file; the file is closed with the object. When the file cannot be
// opened, text is dropped.
class LogOutputFile : public LogOutput {
public:
    explicit LogOutputFile(const char* path);

    void output(const char* text) override;
    bool isOpen() const override { return file != nullptr; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file;
};
