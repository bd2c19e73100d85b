#pragma once

#include "directory/directoryelement.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

// A path as its components, outermost first. An empty stack is the root.
class DirStack {
public:
    DirStack() = default;
    DirStack(const char* path, char delimiter);
    virtual ~DirStack() = default;

    DirStack(const DirStack&) = default;
    DirStack& operator=(const DirStack&) = default;

    // Pushes every maximal run of bytes other than delimiter; empty runs give nothing.
    virtual void makeDirStack(const char* path, char delimiter);

    void push(const DirectoryElement& element);
    void push(const char* name);
    void push(const char* start, const char* end);

    // The delimiter before each name; the root gives the empty string.
    std::string toFullPath(char delimiter) const;
    // Drops "." and, with the name before it, ".."; ".." never climbs above the first name.
    void normalize();
    // True when normalizing would drop a ".." that has nothing before it to remove.
    bool climbsAboveRoot() const;
    // Moves other's components to the end of this stack; other becomes empty.
    void concat(DirStack* other);
    // The normalized part of other below this path, or null when other is not below it.
    std::unique_ptr<DirStack> rest(const DirStack* other) const;
    bool isSetup() const { return !elements.empty(); }
    // Debugging output on standard output, deepest name first.
    void print() const;

    std::vector<std::string> getNames() const;

protected:
    std::list<DirectoryElement> elements;
};
