#pragma once

#include "directory/dirstack.h"

// Splits paths one Shift-JIS character at a time: only a single-byte delimiter ends a name,
// so a double-byte character whose trail byte equals the delimiter stays inside its name.
class DirStackSjis : public DirStack {
public:
    DirStackSjis() = default;
    DirStackSjis(const char* path, char delimiter);

    void makeDirStack(const char* path, char delimiter) override;
};
