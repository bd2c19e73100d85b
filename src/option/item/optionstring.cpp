/*
 * Keeps null apart from the empty text; getValueString alone merges them.
 */
#include "option/item/optionstring.h"

OptionString::OptionString(const char* key, const char* value) : OptionItem(key) {
    setStringValue(value);
}

bool OptionString::setValueString(const char* text) {
    setStringValue(text);
    return true;
}

std::string OptionString::getValueString() const {
    return value.value_or(std::string());
}

// An equal text is not assigned again, so a pointer from getStringValue stays valid.
void OptionString::setStringValue(const char* text) {
    if (text == nullptr) {
        value.reset();
    } else if (!value || *value != text) {
        value = text;
    }
}
