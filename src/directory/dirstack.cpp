/*
 * Splits a path into a list of names, edits the list and joins it again with a delimiter of the
 * caller's choice. Splitting keeps "." and ".." as ordinary names until normalize resolves them,
 * so questions about climbing must be asked before that.
 */
#include "directory/dirstack.h"

#include <cassert>
#include <cstdio>
#include <cstring>

DirStack::DirStack(const char* path, char delimiter) {
    // Virtual calls do not reach a subclass during construction, so a subclass with its own
    // splitting must call it from its own constructor.
    DirStack::makeDirStack(path, delimiter);
}

void DirStack::makeDirStack(const char* path, char delimiter) {
    const char* start = path;
    for (const char* p = path;; ++p) {
        // The terminator closes a name just as a delimiter does, so the last name is pushed before
        // the loop ends. "a//b/" gives "a" and "b".
        if (*p == delimiter || *p == '\0') {
            if (p != start) {
                push(start, p);
            }
            if (*p == '\0') {
                break;
            }
            start = p + 1;
        }
    }
}

void DirStack::push(const DirectoryElement& element) {
    elements.push_back(element);
}

void DirStack::push(const char* name) {
    elements.emplace_back(name);
}

void DirStack::push(const char* start, const char* end) {
    assert(start && "directory/dirstack");
    elements.emplace_back(start, end);
}

std::string DirStack::toFullPath(char delimiter) const {
    std::string path;
    for (const DirectoryElement& e : elements) {
        path.push_back(delimiter);
        path += e.getName();
    }
    return path;
}

void DirStack::normalize() {
    auto it = elements.begin();
    while (it != elements.end()) {
        const std::string& name = it->getName();
        if (name == ".") {
            it = elements.erase(it);
        } else if (name == "..") {
            if (it != elements.begin()) {
                // Erasing from a list leaves other iterators valid, so it still points at the ".."
                // after its predecessor is gone. For "a/../../b", the first ".." removes "a", the
                // second finds nothing before it, and "b" remains.
                elements.erase(std::prev(it));
            }
            it = elements.erase(it);
        } else {
            ++it;
        }
    }
}

bool DirStack::climbsAboveRoot() const {
    int depth = 0;
    for (const DirectoryElement& e : elements) {
        if (e.getName() == "..") {
            // In "a/../..", depth goes to 1 and back to 0, and the second ".." then gives true.
            if (depth == 0) {
                return true;
            }
            --depth;
        } else if (e.getName() != ".") {
            ++depth;
        }
    }
    return false;
}

void DirStack::concat(DirStack* other) {
    if (other != nullptr && other != this) {
        // splice moves the list nodes without copying the names; joining a stack to itself is
        // excluded above.
        elements.splice(elements.end(), other->elements);
    }
}

std::unique_ptr<DirStack> DirStack::rest(const DirStack* other) const {
    assert(other && "dst" && "directory/dirstack");
    auto mine = elements.begin();
    auto theirs = other->elements.begin();
    // Names are compared before the result is normalized, so both stacks should already be free of
    // "." and "..". "/a" against "/a/b/c" leaves "b" and "c"; equal paths leave an empty stack,
    // which is not null.
    for (; mine != elements.end(); ++mine, ++theirs) {
        if (theirs == other->elements.end() || !mine->equal(&*theirs)) {
            return nullptr;
        }
    }
    auto result = std::make_unique<DirStack>();
    for (; theirs != other->elements.end(); ++theirs) {
        result->push(*theirs);
    }
    result->normalize();
    return result;
}

void DirStack::print() const {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        std::printf("%s\n", it->getName().c_str());
    }
}

std::vector<std::string> DirStack::getNames() const {
    std::vector<std::string> names;
    for (const DirectoryElement& e : elements) {
        names.push_back(e.getName());
    }
    return names;
}
