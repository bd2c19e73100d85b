/*
 * Keeps a program's labels in two maps, one from name to address and one from address to names,
 * and turns them into text and back. A file passes through read(), which collects its bytes, then
 * parse(), which splits them into lines, then add(), which is where both maps are filled; write()
 * goes the other way through text(). The remaining methods look labels up by name or by address.
 */
#include "isa/symboltable.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Digits are allowed except in first place, so "L1" and ".loop" pass and "1L" does not. The casts
// are needed because the cctype functions are undefined for negative char values.
bool validName(std::string_view name) {
    if (name.empty() ||
        !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_' || name[0] == '.')) {
        return false;
    }
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') {
            return false;
        }
    }
    return name != ".";
}

} // namespace

bool SymbolTable::add(const std::string& name, uint32_t address) {
    // The insertion stands last, so a refused name or address leaves both maps untouched; a name
    // already present fails even with the same address.
    if (!validName(name) || address > 0xFFFFFF || !byName_.emplace(name, address).second) {
        return false;
    }
    byAddress_.emplace(address, name);
    return true;
}

bool SymbolTable::parse(std::string_view text, std::string* error) {
    int line = 0;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view one = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++line;
        if (!one.empty() && one.back() == '\r') {
            one.remove_suffix(1);
        }
        if (one.empty() || one[0] == ';') {
            continue;
        }
        const auto fail = [&](const std::string& message) {
            *error = std::to_string(line) + ": " + message;
            return false;
        };
        const auto space = one.find(' ');
        // A line without any space gives npos and fails here too, so substr(7) below can't start
        // past the end; with nothing after the space the name is empty and validName() refuses it.
        if (space != 6) {
            return fail("expected an address of six hex digits, a space and a label");
        }
        uint32_t address = 0;
        for (const char c : one.substr(0, 6)) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) {
                return fail("bad address '" + std::string(one.substr(0, 6)) + "'");
            }
            const int lower = std::tolower(static_cast<unsigned char>(c));
            // For "00001f" the last step is 1 * 16 + 15 = 31.
            address =
                address * 16 + static_cast<uint32_t>(lower <= '9' ? lower - '0' : lower - 'a' + 10);
        }
        const std::string name(one.substr(7));
        if (!validName(name)) {
            return fail("bad label '" + name + "'");
        }
        // Six digits can't exceed 0xFFFFFF and the name has passed, so a duplicate is the only
        // cause left. Labels of earlier lines stay in the table after an error.
        if (!add(name, address)) {
            return fail("label '" + name + "' appears twice");
        }
    }
    return true;
}

bool SymbolTable::read(const std::string& path, std::string* error) {
    std::error_code ec;
    // A FIFO or a device would block or never end.
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
        *error = path + ": not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot open file";
        return false;
    }
    std::string text;
    char buffer[65536];
    // The last, partial block makes read() fail but leaves its length in gcount(): a file of 70000
    // bytes comes as 65536 and then 4464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > fileLimit) {
            *error = path + ": larger than " + std::to_string(fileLimit >> 20) + " MiB";
            return false;
        }
    }
    if (in.bad()) {
        *error = path + ": cannot read file";
        return false;
    }
    std::string message;
    if (!parse(text, &message)) {
        *error = path + ":" + message;
        return false;
    }
    return true;
}

std::string SymbolTable::text() const {
    std::string out = "; velmo-as labels: address (hex) and name\n";
    char buf[16];
    for (const auto& [address, name] : byAddress_) {
        std::snprintf(buf, sizeof buf, "%06x ", address);
        out += buf + name + '\n';
    }
    return out;
}

bool SymbolTable::write(const std::string& path, std::string* error) const {
    const std::string t = text();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(t.data(), static_cast<std::streamsize>(t.size()));
    // Closing flushes the buffer, so the test below also sees errors in the last writes, as well
    // as a failed open.
    out.close();
    if (!out) {
        *error = path + ": cannot write file";
        return false;
    }
    return true;
}

std::optional<uint32_t> SymbolTable::address(std::string_view name) const {
    const auto it = byName_.find(name);
    if (it == byName_.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::vector<std::string> SymbolTable::labelsAt(uint32_t address) const {
    std::vector<std::string> out;
    const auto [first, last] = byAddress_.equal_range(address);
    for (auto it = first; it != last; ++it) {
        out.push_back(it->second);
    }
    return out;
}

std::string SymbolTable::describe(uint32_t address, uint32_t maxOffset) const {
    // upper_bound() finds the first label above the address, so the one before it is the nearest
    // at or below. With "main" at 0x100, address 0x112 gives "main+0x12".
    auto it = byAddress_.upper_bound(address);
    if (it == byAddress_.begin()) {
        return {};
    }
    --it;
    // Of several labels at one address the first added, as labelsAt() lists them.
    const uint32_t at = it->first;
    it = byAddress_.lower_bound(at);
    const uint32_t offset = address - at;
    if (offset > maxOffset) {
        return {};
    }
    if (offset == 0) {
        return it->second;
    }
    char buf[24];
    std::snprintf(buf, sizeof buf, "+0x%x", offset);
    return it->second + buf;
}
