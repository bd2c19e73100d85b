#pragma once

#include "base/throwable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// A state that cannot be read: cut short, a section that is not the one expected or not read
// to its end, a value out of range. The reason says which.
class StateException : public Throwable {
public:
    explicit StateException(std::string reason) : reason(std::move(reason)) {}
    const std::string& getReason() const { return reason; }

private:
    std::string reason;
};

// Saves and loads a component's state through one function: each component's serialize(s)
// names its fields once, in order, and the serializer either writes them (little-endian) or
// reads them back into the same fields. Loading checks every length against the data and
// throws StateException rather than read past it.
class Serializer {
public:
    // The layouts a state may have: 1 held large planes byte for byte; 2 leaves out their
    // blocks of zeros (see sparseBytes).
    static constexpr uint32_t oldestFormat = 1;
    static constexpr uint32_t latestFormat = 2;
    // sparseBytes' block: small enough to skip the blank margins of a display row.
    static constexpr std::size_t sparseBlock = 256;

    // A serializer that saves, in the latest format.
    Serializer() = default;
    // One that saves into buffer, whose capacity it reuses.
    static Serializer into(std::vector<uint8_t> buffer) {
        Serializer s;
        s.output = std::move(buffer);
        s.output.clear();
        return s;
    }
    // A serializer that loads data of the given format, which must outlive it.
    explicit Serializer(std::span<const uint8_t> data, uint32_t format = latestFormat)
        : loading(true), format(format), input(data) {}

    bool isSaving() const { return !loading; }
    bool isLoading() const { return loading; }

    // Integers and enumerations, sizeof(T) bytes, little-endian.
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T> void integer(
                                                                       T& value) {
        using U = std::make_unsigned_t<typename std::conditional_t<
            std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type>;
        if (loading) {
            const uint8_t* p = take(sizeof(U));
            U v = 0;
            for (std::size_t i = 0; i < sizeof(U); ++i) {
                v = static_cast<U>(v | static_cast<U>(static_cast<U>(p[i]) << (8 * i)));
            }
            value = static_cast<T>(v);
        } else {
            const auto v = static_cast<U>(value);
            for (std::size_t i = 0; i < sizeof(U); ++i) {
                output.push_back(static_cast<uint8_t>(v >> (8 * i)));
            }
        }
    }
    // A truth value, one byte: 0 or 1.
    void integer(bool& value);
    template <typename T, std::size_t N> void integers(std::array<T, N>& values) {
        for (T& v : values) {
            integer(v);
        }
    }
    // Raw bytes, as many as given.
    void bytes(uint8_t* data, std::size_t size);
    // Raw bytes that are mostly zero (device RAM, display planes): a map of which sparseBlock
    // blocks hold anything (a bit each, the first block in bit 0 of the first byte), then those
    // blocks; loading zeroes the others. Format 1 had them as bytes.
    void sparseBytes(uint8_t* data, std::size_t size);
    // A text with its 32-bit length; loading refuses one longer than maxLength.
    void text(std::string& value, std::size_t maxLength);

    // A tagged section: its four-character tag, its length, then what body serializes. Loading
    // refuses another tag, and a body that does not read the section to its end.
    template <typename Body> void section(const char (&tag)[5], Body&& body) {
        const std::size_t start = beginSection(tag);
        std::forward<Body>(body)(*this);
        endSection(tag, start);
    }

    // Loading: whether all the data has been read.
    bool atEnd() const { return position == input.size(); }
    // Saving: what has been written.
    const std::vector<uint8_t>& data() const { return output; }
    // Saving: what has been written, taken out of the serializer.
    std::vector<uint8_t> release() { return std::move(output); }

private:
    const uint8_t* take(std::size_t size);
    // Returns what endSection needs: where the length goes (saving), or the enclosing
    // section's end (loading).
    std::size_t beginSection(const char (&tag)[5]);
    void endSection(const char (&tag)[5], std::size_t start);

    bool loading = false;
    uint32_t format = latestFormat;
    std::span<const uint8_t> input;
    std::size_t position = 0;
    // Loading: where the innermost section ends.
    std::size_t limit = SIZE_MAX;
    std::vector<uint8_t> output;
};
