#pragma once

#include "option/item/optionitem.h"

#include <optional>

// A setting holding a text, which may be null.
class OptionString : public OptionItem {
public:
    OptionString(const char* key, const char* value);

    // Always succeeds.
    bool setValueString(const char* text) override;
    // The text, or "" when it is null.
    std::string getValueString() const override;
    using OptionItem::getValueString;

    // Null stores null; any other text is copied.
    void setStringValue(const char* text);
    // The stored text, or null.
    const char* getStringValue() const { return value ? value->c_str() : nullptr; }

private:
    std::optional<std::string> value;
};
