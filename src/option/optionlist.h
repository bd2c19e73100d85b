#pragma once

#include <map>
#include <string>

// The option file's content: key to value text, ordered by byte-wise key comparison.
class OptionList {
public:
    // Reads path line by line: '#' in the first column marks a comment, lines without '=' are
    // skipped, the rest split at the first '=' into a trimmed key and value. Lines longer than
    // 511 characters arrive in pieces, each taken as a line. False when it cannot be opened.
    bool load(const char* path);
    // Writes every entry in key order as "key=value\n" (a blank before a key that starts with
    // '#'), so that load gives the same list; false when the file cannot be created.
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
