/*
 * Writes text as given, adding no newline, and flushes after it.
 */
#include "log/logoutputstderr.h"

#include <cstdio>

void LogOutputStderr::output(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}
