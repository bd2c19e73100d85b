/*
 * Converts a boolean setting to and from text, writing the same two words it accepts.
 */
#include "option/item/optionbool.h"

#include <cstring>

bool OptionBool::setValueString(const char* text) {
    // strcmp must not be given null, so this test comes first.
    if (text == nullptr) {
        return false;
    }
    if (std::strcmp(text, "true") == 0) {
        value = true;
        return true;
    }
    if (std::strcmp(text, "false") == 0) {
        value = false;
        return true;
    }
    return false;
}

std::string OptionBool::getValueString() const {
    return value ? "true" : "false";
}
