/*
 * Turns the results of one run, gathered by the caller in the report's fields, into JSON text
 * built by hand. write() saves what json() returns, and json() passes strings through quote() and
 * the screen through lines(). Parts that were not asked for leave no key at all, while an absent
 * fault, condition or difference is written as null.
 */
#include "host/headless/runreport.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

std::string quote(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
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
    // A final '\n' adds no empty entry, but an empty line in between is kept: "a\n\nb\n" gives
    // "a", "" and "b". Empty text gives [].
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
    // Ends each field with a comma and a newline, so optional fields need no special case; the two
    // characters after the last one are cut off at the end.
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
    out.resize(out.size() - 2); // the last field's comma
    return out + "\n}\n";
}

void RunReport::write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << json();
    // Flushed before the test, because a full disk may show only when buffered bytes are written.
    // A file that could not be opened fails the same test.
    out.flush();
    if (!out) {
        throw std::runtime_error("Cannot write the report \"" + path + "\"");
    }
}
