/*
 * Declares the value type that DirStack keeps in its list; it owns its text, so it outlives the
 * path it was cut from.
 */
#pragma once

#include <string>

// One path component.
class DirectoryElement {
public:
    DirectoryElement() = default;
    explicit DirectoryElement(const char* name);
    // end points one past the last byte, so equal pointers give an empty name.
    DirectoryElement(const char* start, const char* end);
    virtual ~DirectoryElement() = default;

    DirectoryElement(const DirectoryElement&) = default;
    DirectoryElement& operator=(const DirectoryElement&) = default;
    DirectoryElement(DirectoryElement&&) = default;
    DirectoryElement& operator=(DirectoryElement&&) = default;

    // Byte-for-byte, case-sensitive.
    bool equal(const DirectoryElement* other) const;
    const std::string& getName() const { return name; }

private:
    std::string name;
};
