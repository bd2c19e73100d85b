/*
 * Opens its file once, in append mode; a null path leaves none.
 */
#include "log/logoutputfile.h"

LogOutputFile::LogOutputFile(const char* path) {
    if (path != nullptr) {
        file.reset(std::fopen(path, "a"));
    }
}

void LogOutputFile::output(const char* text) {
    if (file) {
        std::fputs(text, file.get());
    }
}
