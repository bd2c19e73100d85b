#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// SHA-256 (FIPS 180-4), for the program hash a replay keeps.
class Sha256 {
public:
    Sha256();
    void update(const void* data, std::size_t size);
    // The digest as 64 lowercase hex digits; the object is spent.
    std::string hex();

    static std::string ofText(std::string_view bytes);
    // The file's hash; empty when it cannot be read.
    static std::string ofFile(const std::string& path);

private:
    void block(const uint8_t* p);

    std::array<uint32_t, 8> h;
    std::array<uint8_t, 64> buffer{};
    std::size_t buffered = 0;
    uint64_t length = 0; // bytes
};
