#pragma once

#include "option/item/optionitem.h"

// A setting whose text form is exactly "true" or "false".
class OptionBool : public OptionItem {
public:
    OptionBool(const char* key, bool value) : OptionItem(key), value(value) {}

    // Accepts "true" and "false" only (case-sensitive); anything else leaves the value.
    bool setValueString(const char* text) override;
    std::string getValueString() const override;
    using OptionItem::getValueString;

    void setBoolValue(bool v) { value = v; }
    bool getBoolValue() const { return value; }

private:
    bool value;
};
