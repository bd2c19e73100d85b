#pragma once

#include <set>
#include <string>

// A sorted set of extension texts.
class ExtList {
public:
    void add(const char* ext);
    // Adds all of other's texts; null adds nothing.
    void add(const ExtList* other);
    // Each text followed by ",", in byte order ("exf,txt,").
    std::string getExtListString() const;

private:
    std::set<std::string> exts;
};
