/*
 * Turns a replay into text and back, and takes the settings it keeps from the options. Parsing
 * goes line by line: the version line must come first, then each line is told apart by its first
 * word, and a word that is no header keyword must be an event's slice number. The first bad line
 * ends the parsing with its number and a message. Writing gives the header lines before the
 * events, in the form the parser accepts. The file functions add only the reading or writing of
 * the bytes and messages with the path.
 */
#include "host/common/replay.h"

#include "host/common/boundedread.h"
#include "host/common/numbertext.h"

#include "input/keybuffer.h"
#include "option/option.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

const char* const buttonNames[] = {"filer", "menu", "el", "enter", "left", "up", "right", "down"};

// "press BUTTON" for a press or release code of one button, else "key 0xCODE".
std::string eventText(uint16_t code) {
    // Splits the code into its press and release flags and the remaining button bits. A code with
    // both flags, or with bits that match no single name, falls through to the hex form, so it is
    // still written and read back whole.
    const uint16_t kind = code & (KeyBuffer::pressed | KeyBuffer::released);
    const uint16_t bits = code & ~(KeyBuffer::pressed | KeyBuffer::released);
    if (kind == KeyBuffer::pressed || kind == KeyBuffer::released) {
        for (const char* name : buttonNames) {
            if (KeyBuffer::buttonBit(name) == bits) {
                return std::string(kind == KeyBuffer::pressed ? "press " : "release ") + name;
            }
        }
    }
    char text[24];
    std::snprintf(text, sizeof text, "key 0x%04x", code);
    return text;
}

} // namespace

// The same keys, in the same order, as settingsOf gives; a setting added to one belongs in the
// other too.
const std::vector<const char*>& Replay::behaviourSettings() {
    static const std::vector<const char*> names{"Common.Speed.CpuSpeed", "Common.Speed.TimerSpeed",
                                                "Common.Misc.CpuTimer", "Common.Misc.WarnOddAccess",
                                                "Common.Lunet.useIso8859_1"};
    return names;
}

std::vector<std::pair<std::string, std::string>> Replay::settingsOf(const Option& o) {
    auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
    return {{"Common.Speed.CpuSpeed", std::to_string(o.get_cpu_speed())},
            {"Common.Speed.TimerSpeed", std::to_string(o.get_timer_speed())},
            {"Common.Misc.CpuTimer", flag(o.get_enable_cpu_timer())},
            {"Common.Misc.WarnOddAccess", flag(o.get_warn_odd_access())},
            {"Common.Lunet.useIso8859_1", flag(o.get_useIso8859_1())}};
}

// Starts from an empty replay, so nothing of an earlier one remains. On failure the fields hold
// what was read before the bad line. *error is set only on failure.
bool Replay::parse(const std::string& text, std::string* error) {
    *this = Replay();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool sawVersion = false;
    auto fail = [&](const std::string& message) {
        *error = std::to_string(number) + ": " + message;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // CRLF files read as LF ones; every line ending in '\r' loses them all, so that a
        // value never ends in one that writing and reading again would drop.
        while (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // "12 press enter" gives the word "12" and the rest "press enter". Without a space, substr
        // up to npos takes the whole line and rest is empty.
        const std::size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (!sawVersion) {
            if (word != "velmo-replay") {
                return fail("not a replay file (it starts with \"velmo-replay " +
                            std::to_string(version) + "\")");
            }
            if (rest != std::to_string(version)) {
                return fail("replay format " + rest + " is not known (this Velmo reads " +
                            std::to_string(version) + ")");
            }
            // From here on header lines may come in any order, even between events. A repeated one
            // replaces the earlier value, except set, which adds another pair.
            sawVersion = true;
        } else if (word == "program") {
            program = rest;
        } else if (word == "sha256") {
            if (rest.size() != 64 ||
                rest.find_first_not_of("0123456789abcdef") != std::string::npos) {
                return fail("sha256 takes 64 lowercase hex digits");
            }
            sha256 = rest;
        } else if (word == "set") {
            // The first '=' splits the pair, so a value may be empty or contain '=' itself, but a
            // key may not.
            const std::size_t eq = rest.find('=');
            if (eq == std::string::npos || eq == 0) {
                return fail("set takes KEY=VALUE");
            }
            settings.emplace_back(rest.substr(0, eq), rest.substr(eq + 1));
        } else if (word == "clock") {
            clock = rest;
        } else if (word == "state") {
            if (rest.empty()) {
                return fail("state takes a file");
            }
            state = rest;
        } else if (word == "end") {
            uint64_t slice = 0;
            if (!parseNumber(rest, UINT64_MAX / 2, &slice)) {
                return fail("end takes a slice number");
            }
            end = slice;
        } else {
            uint64_t slice = 0;
            if (!parseNumber(word, UINT64_MAX / 2, &slice)) {
                return fail("expected an event \"SLICE press|release BUTTON\" or \"SLICE key "
                            "CODE\", or a header line");
            }
            // Equal slices are allowed and keep their order in the file. ReplaySession::poll
            // relies on this order, as it stops at the first event that is not yet due.
            if (!events.empty() && slice < events.back().slice) {
                return fail("events go in slice order");
            }
            // The rest is split once more: "press enter" gives the kind "press" and the button
            // "enter".
            const std::size_t at = rest.find(' ');
            const std::string kind = rest.substr(0, at);
            const std::string what = at == std::string::npos ? "" : rest.substr(at + 1);
            uint64_t code = 0;
            if (kind == "press" || kind == "release") {
                const unsigned short bit = KeyBuffer::buttonBit(what);
                if (bit == 0) {
                    return fail("unknown button '" + what +
                                "' (filer menu el enter left up right down)");
                }
                // Rebuilds the code that eventText took apart: one flag together with the button's
                // bit.
                code = (kind == "press" ? KeyBuffer::pressed : KeyBuffer::released) | bit;
            } else if (kind != "key" || !parseNumber(what, 0xFFFF, &code)) {
                return fail("expected press BUTTON, release BUTTON or key CODE (up to 0xffff)");
            }
            events.push_back({slice, static_cast<uint16_t>(code)});
        }
    }
    // Text with nothing but comments and blank lines ends here too.
    if (!sawVersion) {
        return fail("not a replay file (it is empty)");
    }
    if (program.empty() || sha256.empty()) {
        return fail("the header has no program or no sha256 line");
    }
    return true;
}

// If the file cannot be opened or is too large, this replay stays as it was; once parse runs, it
// is replaced.
bool Replay::read(const std::string& path, std::string* error) {
    const BoundedRead file = BoundedRead::file(path, fileLimit);
    if (!file.opened) {
        *error = "cannot read the replay " + path;
        return false;
    }
    if (file.tooLarge) {
        *error = "the replay " + path + " is too large";
        return false;
    }
    const std::string& text = file.bytes;
    std::string why;
    if (!parse(text, &why)) {
        *error = "the replay " + path + ", line " + why;
        return false;
    }
    return true;
}

// Optional lines are left out when their field is empty. An end of 0 is still written, as it
// differs from no end.
std::string Replay::text() const {
    std::string out = "velmo-replay " + std::to_string(version) + "\n";
    out += "program " + program + "\n";
    out += "sha256 " + sha256 + "\n";
    for (const auto& [key, value] : settings) {
        out += "set " + key + "=" + value + "\n";
    }
    if (!clock.empty()) {
        out += "clock " + clock + "\n";
    }
    if (!state.empty()) {
        out += "state " + state + "\n";
    }
    if (end) {
        out += "end " + std::to_string(*end) + "\n";
    }
    for (const Event& e : events) {
        out += std::to_string(e.slice) + " " + eventText(e.code) + "\n";
    }
    return out;
}

bool Replay::write(const std::string& path, std::string* error) const {
    // Binary mode keeps the line ends as plain '\n' on every host.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text();
    // Flushed before the test, so that errors of buffered data count; a file that could not be
    // opened fails the same test.
    out.flush();
    if (!out) {
        *error = "cannot write the replay " + path;
        return false;
    }
    return true;
}
