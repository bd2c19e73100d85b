#include "option/optionlist.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The read buffer of one piece: a longer line comes in several pieces.
constexpr int pieceSize = 512;

constexpr std::string_view whiteSpace = " \t\n\v\f\r";

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(whiteSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    s.remove_prefix(first);
    return s.substr(0, s.find_last_not_of(whiteSpace) + 1);
}

} // namespace

bool OptionList::load(const char* path) {
    if (path == nullptr) {
        return false;
    }
    const File file(std::fopen(path, "r"));
    if (!file) {
        return false;
    }
    char buffer[pieceSize];
    while (std::fgets(buffer, sizeof buffer, file.get()) != nullptr) {
        // A NUL byte ends the piece's text; the buffer is always terminated within its size.
        const std::string_view line(buffer, strnlen(buffer, sizeof buffer));
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        const std::string key(trim(line.substr(0, eq)));
        const std::string value(trim(line.substr(eq + 1)));
        addOption(key.c_str(), value.c_str());
    }
    return true;
}

bool OptionList::save(const char* path) const {
    if (path == nullptr) {
        return false;
    }
    const File file(std::fopen(path, "w"));
    if (!file) {
        return false;
    }
    for (const auto& [key, value] : entries) {
        // Such a key was read from a line with blanks before the '#'; without one it would
        // come back as a comment. load trims the blank again.
        const char* indent = key.starts_with('#') ? " " : "";
        std::fprintf(file.get(), "%s%s=%s\n", indent, key.c_str(), value.c_str());
    }
    return true;
}

void OptionList::addOption(const char* key, const char* value) {
    assert(key && "option/optionlist");
    entries.try_emplace(key, value ? value : "");
}

const char* OptionList::getOptionValue(const char* key) const {
    if (key == nullptr) {
        return nullptr;
    }
    const auto it = entries.find(key);
    return it == entries.end() ? nullptr : it->second.c_str();
}

void OptionList::setOptionValue(const char* key, const char* value) {
    if (key == nullptr) {
        return;
    }
    const auto it = entries.find(key);
    if (it != entries.end()) {
        it->second = value ? value : "";
    }
}
