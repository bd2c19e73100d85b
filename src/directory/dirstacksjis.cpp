/*
 * Fills a DirStack from Shift-JIS text, moving by whole characters and pushing the bytes between
 * single-byte delimiters.
 */
#include "directory/dirstacksjis.h"

#include "directory/cessjis.h"

DirStackSjis::DirStackSjis(const char* path, char delimiter) {
    DirStackSjis::makeDirStack(path, delimiter);
}

void DirStackSjis::makeDirStack(const char* path, char delimiter) {
    const char* start = path;
    const char* p = path;
    while (*p != '\0') {
        const int n = CesSjis::checkChar(p);
        if (n == 1 && *p == delimiter) {
            if (p != start) {
                push(start, p);
            }
            start = p + 1;
        }
        p += n;
    }
    // The loop stops at the terminator without pushing, so a last name with no delimiter after it
    // is added here.
    if (p != start) {
        push(start, p);
    }
}
