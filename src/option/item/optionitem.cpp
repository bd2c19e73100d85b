/*
 * Keeps its own copy of the key and derives the fixed-buffer form of a value from the virtual
 * string form.
 */
#include "option/item/optionitem.h"

#include <algorithm>
#include <cassert>
#include <cstring>

OptionItem::OptionItem(const char* key) {
    assert(key && "option/optionitem");
    this->key = key;
}

OptionItem::~OptionItem() = default;

void OptionItem::getValueString(char* out, std::size_t size) const {
    assert(out && "option/item/optionitem");
    // With size 0, size - 1 would wrap round to a huge count.
    if (size == 0) {
        return;
    }
    const std::string text = getValueString();
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}
