/*
 * Builds a path component from a whole string or a byte range and compares components by their
 * text.
 */
#include "directory/directoryelement.h"

DirectoryElement::DirectoryElement(const char* name) : name(name) {}

DirectoryElement::DirectoryElement(const char* start, const char* end) : name(start, end) {}

bool DirectoryElement::equal(const DirectoryElement* other) const {
    return other != nullptr && name == other->name;
}
