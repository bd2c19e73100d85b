#pragma once

#include "option/item/optionitem.h"

// A setting holding a decimal integer.
class OptionInt : public OptionItem {
public:
    OptionInt(const char* key, int value) : OptionItem(key), value(value) {}

    // Base-10 prefix parse: stores the number read (0 when there is none) in every case and
    // succeeds when at least one character was consumed, so "3x" gives 3 and success.
    bool setValueString(const char* text) override;
    std::string getValueString() const override;
    using OptionItem::getValueString;

    void setIntValue(int v) { value = v; }
    int getIntValue() const { return value; }

private:
    int value;
};
