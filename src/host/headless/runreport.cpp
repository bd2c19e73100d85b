/*
 * Turns the results of a run into a JSON object and saves it. json() builds the text by hand, one
 * top-level field after another, and write() puts it into a file. Strings go through quote(),
 * which keeps the output valid JSON even for bytes that are no UTF-8, and the screen is split into
 * an array by lines(). Parts that were not asked for are left out, while an empty fault, condition
 * or difference is written as null.
 */
#include "host/headless/runreport.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

// The length of the UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte gives the length. 80 to BF are continuation bytes, C0 and C1 could only start
    // overlong forms, and F5 upwards would pass the last code point, so these give 0.
    const std::size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    // A sequence cut off by the end of the text does not count: E3 81 at the very end needs a
    // third byte and gives 0.
    if (n == 0 || at + n > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        // Each following byte must have the form 10xxxxxx.
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return n;
}

// A JSON string. JSON is UTF-8: a byte of no UTF-8 sequence (a Shift-JIS file name) is
// written as the code point of the same number.
std::string quote(const std::string& text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            if (const std::size_t n = utf8Length(text, at); n != 0) {
                out.append(text, at, n);
                // One less than the length, because the loop adds the last step: a sequence of
                // three at 5 moves to 7, and the loop goes on at 8.
                at += n - 1;
            } else {
                char escaped[16];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                out += escaped;
            }
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The lines of text, without their '\n', as a JSON array.
std::string lines(const std::string& text, const std::string& indent) {
    std::string out = "[";
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line =
            text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        out += first ? "\n" : ",\n";
        out += indent + "  " + quote(line);
        first = false;
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return out + (first ? "]" : "\n" + indent + "]");
}

} // namespace

std::string RunReport::json() const {
    std::string out = "{\n";
    // Takes a value that is already JSON, so strings must be quoted by the caller. Each field ends
    // in a comma and a newline.
    auto field = [&out](const std::string& name, const std::string& value) {
        out += "  " + quote(name) + ": " + value + ",\n";
    };
    field("file", quote(file));
    field("slices", std::to_string(slices));
    field("instructions", std::to_string(instructions));
    field("cycles", std::to_string(cycles));
    field("faults", "{\"count\": " + std::to_string(faults) +
                        ", \"first\": " + (firstFault.empty() ? "null" : quote(firstFault)) + "}");
    field("end", quote(end));
    field("until", until.empty() ? "null" : quote(until));
    field("exit_status", std::to_string(exitStatus));
    field("host_ms", std::to_string(hostMs));
    if (screen) {
        field("screen", lines(*screen, "  "));
    }
    if (registers) {
        field("registers", quote(*registers));
    }
    if (!memory.empty()) {
        std::string list = "[";
        for (std::size_t i = 0; i < memory.size(); ++i) {
            std::string hex;
            for (const uint8_t b : memory[i].bytes) {
                char two[16];
                std::snprintf(two, sizeof two, "%02x", b);
                hex += two;
            }
            // The address is written in decimal and the bytes as one hex string: 01 and FF at
            // 0x1000 give 4096 and "01ff".
            list += (i == 0 ? "\n    " : ",\n    ") + std::string("{\"address\": ") +
                    std::to_string(memory[i].address) + ", \"bytes\": " + quote(hex) + "}";
        }
        field("memory", list + "\n  ]");
    }
    if (expectScreen) {
        const ScreenExpectation& e = *expectScreen;
        field("expect_screen",
              "{\"file\": " + quote(e.file) + ", \"match\": " + (e.match ? "true" : "false") +
                  ", \"missing\": " + std::to_string(e.missing) +
                  ", \"extra\": " + std::to_string(e.extra) + ", \"difference\": " +
                  (e.difference.empty() ? "null" : quote(e.difference)) + "}");
    }
    // Removes the comma and the newline. The fields at the top are written in every report, so
    // there is always one to cut.
    out.resize(out.size() - 2); // the last field's comma
    return out + "\n}\n";
}

void RunReport::write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << json();
    // Flushed before the test, so that a failed write shows up here and not unnoticed in the
    // destructor. A file that could not be opened fails the same test.
    out.flush();
    if (!out) {
        throw std::runtime_error("Cannot write the report \"" + path + "\"");
    }
}
