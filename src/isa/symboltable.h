#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The labels of a program and their addresses, as velmo-as writes them beside the output
// (hello.sym beside hello.exf) and velmo-dis and the debugger read them. The file is text:
// lines "AAAAAA name" (six hex digits, one space, the label), blank lines and lines starting
// with ';' are ignored.
class SymbolTable {
public:
    // A symbol file larger than this is refused.
    static constexpr std::size_t fileLimit = std::size_t{16} << 20;

    // Adds a label; false when the name is not a label's name or is already there.
    bool add(const std::string& name, uint32_t address);

    // Reads a symbol file's text; on an error returns false with "LINE: message" in *error.
    bool parse(std::string_view text, std::string* error);
    // Reads the file at `path`; false with a message naming the problem.
    bool read(const std::string& path, std::string* error);
    // The file's text, by address (labels at one address in the order they were added).
    std::string text() const;
    // Writes text() to `path`; false with a message.
    bool write(const std::string& path, std::string* error) const;

    std::optional<uint32_t> address(std::string_view name) const;
    // The labels at exactly `address`, in the order they were added; empty when none.
    std::vector<std::string> labelsAt(uint32_t address) const;
    // "label" or "label+0xN" for the nearest label at or below `address` within maxOffset
    // (the first added of several at one address); empty when there is none.
    std::string describe(uint32_t address, uint32_t maxOffset = 0x10000) const;

    bool empty() const { return byName_.empty(); }
    std::size_t size() const { return byName_.size(); }

private:
    std::map<std::string, uint32_t, std::less<>> byName_;
    std::multimap<uint32_t, std::string> byAddress_;
};
