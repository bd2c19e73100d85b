#pragma once

#include <sanitizer/common_interface_defs.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

// What the fuzz targets share: a scratch folder and a way to report a broken property.
namespace fuzz {

// A property that does not hold is a finding: say which and stop, so libFuzzer keeps the input.
// The message goes where sanitizer reports go, which stays open under -close_fd_mask.
[[noreturn]] inline void fail(const std::string& what) {
    __sanitizer_report_error_summary(("==fuzz== property failed: " + what).c_str());
    std::abort();
}

inline void require(bool holds, std::string_view what) {
    if (!holds) {
        fail(std::string(what));
    }
}

// Printable form of a byte string for messages: other bytes as \xNN.
inline std::string show(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\') {
            out.push_back(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        }
    }
    return out;
}

// A fresh folder under $TMPDIR (or /tmp), removed with its contents when the target exits.
class ScratchDir {
public:
    ScratchDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base ? base : "/tmp") + "/velmo-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            fail("cannot make a scratch folder under " + pattern);
        }
        // Absolute: the virtual root must be.
        dir = std::filesystem::absolute(pattern).string();
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& root() const { return dir; }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Writes bytes exactly as given; returns the file's path.
    std::string write(const std::string& name, std::string_view bytes) const {
        const std::string p = path(name);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            fail("cannot write " + p);
        }
        return p;
    }
    std::string mkdir(const std::string& name) const {
        const std::string p = path(name);
        std::filesystem::create_directories(p);
        return p;
    }
    void link(const std::string& name, const std::string& target) const {
        std::filesystem::create_symlink(target, path(name));
    }

    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string dir;
};

} // namespace fuzz
