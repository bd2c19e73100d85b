#pragma once

#include <map>
#include <string>

// The option file's content: key to value text, ordered by byte-wise key comparison.
class OptionList {
public:
    // Reads path; false when it cannot be opened.
    bool load(const char* path);
    // Writes every entry in key order as "key=value\n"; false when the file cannot be created.
    bool save(const char* path) const;
    // Inserts the pair unless the key is present already (the first occurrence wins).
    void addOption(const char* key, const char* value);
    // The value text, or null when the key is absent.
    const char* getOptionValue(const char* key) const;
    // Replaces the value of a present key; an absent key is not added.
    void setOptionValue(const char* key, const char* value);
    bool equalLoadOption() const { return true; }

private:
    std::map<std::string, std::string> entries;
};
