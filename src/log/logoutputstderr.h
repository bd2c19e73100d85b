#pragma once

#include "log/logoutput.h"

// Log text to standard error, flushed at once.
class LogOutputStderr : public LogOutput {
public:
    void output(const char* text) override;
};
