#include "option/item/optionint.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

bool OptionInt::setValueString(const char* text) {
    if (text == nullptr) {
        return false;
    }
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    // Out-of-range numbers saturate as they did where long and int had the same width.
    value = static_cast<int>(std::clamp<long>(parsed, INT_MIN, INT_MAX));
    return end != text;
}

std::string OptionInt::getValueString() const {
    return std::to_string(value);
}
