#pragma once

#include <cstddef>
#include <string>

// One setting: a fixed key and a typed value with a text form.
class OptionItem {
public:
    explicit OptionItem(const char* key);
    virtual ~OptionItem();
    OptionItem(const OptionItem&) = delete;
    OptionItem& operator=(const OptionItem&) = delete;

    // Parses text into the value; false on a parse error.
    virtual bool setValueString(const char* text) = 0;
    // The value as text, whole.
    virtual std::string getValueString() const = 0;
    // The value as text in out[0, size): cut to size - 1 characters, always terminated.
    void getValueString(char* out, std::size_t size) const;

    const char* getKeyString() const { return key.c_str(); }

private:
    std::string key;
};
