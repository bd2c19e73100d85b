/*
 * Turns each service call into one text line in two halves, matched by thread through the pending
 * map. beforeCall() names the call and decodes its arguments while the registers and memory still
 * hold the inputs, and afterCall() adds the result, hands the line to the listener and keeps it in
 * a bounded queue. Successful opens fill the handles map, from which later calls on the same
 * handle take their paths, so calls must be followed in order and even for groups that are not
 * logged.
 */
#include "main/calllog.h"

#include "base/throwable.h"
#include "directory/directoryconverter.h"
#include "directory/tavikodirectory.h"
#include "directory/unixdirectory.h"
#include "main/taviko.h"
#include "memory/memory.h"
#include "thread/thread.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace {

constexpr uint32_t x86Image = 20; // bytes of the RAVuz register image

// Keeps the low 24 bits and pads to six digits: 0x01009000 prints as 0x009000.
std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06x", static_cast<unsigned>(v & 0xFFFFFF));
    return text;
}

// Values below 10 print in decimal and the rest in hexadecimal: 9 gives 9, 10 gives 0xa.
std::string shortHex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, v < 10 ? "%u" : "0x%x", static_cast<unsigned>(v));
    return text;
}

// A device string quoted for one line: printable bytes as they are, others as \xNN.
std::string quote(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        // The quote and the backslash are escaped themselves, so an \xNN in the output always
        // stands for an unprintable byte.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char text[8];
            std::snprintf(text, sizeof text, "\\x%02x", c);
            out += text;
        }
    }
    return out + "\"";
}

} // namespace

CallLog::CallLog(Taviko& machine) : machine(machine) {}

void CallLog::setGroup(ServiceCalls::Group group, bool on) {
    const unsigned bit = 1u << static_cast<unsigned>(group);
    groups = on ? groups | bit : groups & ~bit;
}

bool CallLog::logs(ServiceCalls::Group group) const {
    return (groups >> static_cast<unsigned>(group) & 1u) != 0;
}

// A count larger than the number of lines kept gives all of them.
std::deque<std::string> CallLog::latest(std::size_t count) const {
    const std::size_t n = std::min(count, lines.size());
    return {lines.end() - static_cast<std::ptrdiff_t>(n), lines.end()};
}

// Resolves one source name of an argument layout against the registers and memory. Tried in order:
// a CPU register; b, h or w with a decimal offset from a0 (one, two or three bytes, low byte
// first); then the names of the RAVuz register image at a0. A name that matches nothing gives 0.
uint32_t CallLog::field(const std::string& source, const Register& regs) const {
    const unsigned char* ram = machine.getMemory().data();
    // An address past the end of device memory reads as 0, so a program's wild pointer cannot make
    // the log read outside the buffer.
    auto byteAt = [ram](uint32_t a) -> uint32_t { return a < Memory::size ? ram[a] : 0; };
    auto halfAt = [&byteAt](uint32_t a) { return byteAt(a) | byteAt(a + 1) << 8; };
    const uint32_t a0 = regs.a0;
    static const std::pair<const char*, uint32_t Register::*> registers[] = {
        {"d0", &Register::d0}, {"d1", &Register::d1}, {"d2", &Register::d2}, {"d3", &Register::d3},
        {"a0", &Register::a0}, {"a1", &Register::a1}, {"a2", &Register::a2}, {"a3", &Register::a3}};
    for (const auto& [name, member] : registers) {
        if (source == name) {
            return regs.*member;
        }
    }
    // The digit test keeps other names that start with these letters out of std::stoul, which
    // throws on text without a number.
    if (source.size() > 1 && (source[0] == 'h' || source[0] == 'w' || source[0] == 'b') &&
        std::isdigit(static_cast<unsigned char>(source[1]))) {
        const uint32_t at = a0 + static_cast<uint32_t>(std::stoul(source.substr(1)));
        if (source[0] == 'b') {
            return byteAt(at);
        }
        return source[0] == 'h' ? halfAt(at) : halfAt(at) | byteAt(at + 2) << 16;
    }
    static const std::pair<const char*, uint32_t> x86[] = {
        {"AX", 0}, {"BX", 2}, {"CX", 4}, {"DX", 6}, {"SI", 8}, {"DI", 10}, {"DS", 12}, {"ES", 14}};
    auto reg86 = [&](const std::string& name) -> uint32_t {
        for (const auto& [n, offset] : x86) {
            if (name == n) {
                return halfAt(a0 + offset);
            }
        }
        return 0;
    };
    if (source == "AL") {
        return reg86("AX") & 0xFF;
    }
    // Two register names joined, high half first: with DS = 0x0012 and DX = 0x3456, DSDX gives
    // 0x123456.
    if (source.size() == 4) {
        // A far address (segment << 16 | offset) or, for CXDX, a 32-bit value.
        return (reg86(source.substr(0, 2)) << 16 | reg86(source.substr(2))) &
               (source == "CXDX" ? 0xFFFFFFFFu : 0xFFFFFFu);
    }
    return reg86(source);
}

std::string CallLog::deviceString(uint32_t address) const {
    const unsigned char* ram = machine.getMemory().data();
    std::string s;
    // Ends at the NUL, at the end of memory or after 64 characters, so a pointer to something
    // other than text still gives a short string.
    for (uint32_t a = address; a < Memory::size && ram[a] != 0 && s.size() < 64; ++a) {
        s += static_cast<char>(ram[a]);
    }
    return s;
}

// Failures come back as text in place of the path; an exception from the converter would otherwise
// leave the observer in the middle of the program's service call.
std::string CallLog::hostPathOf(const std::string& devicePath) const {
    TavikoDirectory* device = machine.getTavikoDirectory();
    UnixDirectory* host = machine.getLocalDirectory();
    if (device == nullptr || host == nullptr) {
        return "(no virtual root)";
    }
    std::string path;
    try {
        DirectoryConverter(device, host, &machine.getLog()).convert(devicePath.c_str(), path);
    } catch (const DirectoryConverterException&) {
        return "(outside the virtual root)";
    } catch (const DirectoryException&) {
        return "(outside the virtual root)";
    }
    return path;
}

// Formats one argument as label=value. Kind s adds the string pointed to, p a device path with its
// host path, and h the paths the handle was opened with; without a kind the number alone is shown.
std::string CallLog::argument(const std::string& label, const std::string& source,
                              const std::string& kind, const Register& regs, Pending& p) {
    const uint32_t value = field(source, regs);
    std::string text = label + "=";
    if (kind == "s") {
        text += hex(value) + " " + quote(deviceString(value));
    } else if (kind == "p") {
        // Kept in p so that result() can tie the paths to the handle the call returns. With two
        // path arguments the later one stays.
        p.devicePath = deviceString(value);
        p.hostPath = hostPathOf(p.devicePath);
        text += quote(p.devicePath) + " -> " + p.hostPath;
    } else if (kind == "h") {
        text += shortHex(value);
        // A handle whose opening was not seen, for instance because the log was off, prints as a
        // bare number.
        if (const auto it = handles.find(value); it != handles.end()) {
            text += std::string(" ") + quote(it->second.first) + " -> " + it->second.second;
        }
    } else if (source.size() == 4 || source[0] == 'w' || source[0] == 'a' || label == "lines") {
        // Register pairs, 24-bit words and address registers are shown as six-digit addresses.
        text += hex(value);
    } else {
        text += shortHex(value);
    }
    return text;
}

void CallLog::beforeCall(ThreadId thread, const Register& regs, unsigned long target) {
    // Nothing is left in pending, so the matching afterCall() returns early as well.
    if (!on) {
        return;
    }
    const ServiceCalls::Call call = ServiceCalls::identify(regs, target, machine.getMemory());
    Pending p;
    p.call = call;
    p.before = regs;
    std::ostringstream line;
    const MainThread* main = machine.getMainThread();
    line << "slice " << machine.getSliceCount() << ' '
         << (main != nullptr && main->getId() == thread
                 ? std::string("main")
                 : std::string("timer ") + std::to_string(thread))
         << ": " << ServiceCalls::groupName(call.group) << ' ' << ServiceCalls::label(call) << '(';
    // Items are separated by blanks and read label=source or label=source:kind: buffer=DSDX:s has
    // label buffer, source DSDX and kind s. An item without '=' serves as both label and source.
    std::istringstream layout(call.arguments);
    std::string item;
    bool first = true;
    while (layout >> item) {
        const std::size_t eq = item.find('=');
        const std::size_t colon = item.find(':', eq);
        const std::string label = item.substr(0, eq);
        const std::string source =
            item.substr(eq + 1, colon == std::string::npos ? std::string::npos : colon - eq - 1);
        const std::string kind = colon == std::string::npos ? "" : item.substr(colon + 1);
        line << (first ? "" : ", ") << argument(label, source, kind, regs, p);
        first = false;
    }
    line << ')';
    p.text = line.str();
    pending[thread] = std::move(p);
}

// p.before supplies a0 because the call may have changed the register, while the RAVuz image is
// read from memory as the call left it.
std::string CallLog::result(const Pending& p, const Register& after) {
    if (p.call.group == ServiceCalls::Group::Ravuz) {
        const unsigned char* ram = machine.getMemory().data();
        const uint32_t a0 = p.before.a0;
        if (a0 + x86Image > Memory::size) {
            return "?";
        }
        const uint32_t ax = ram[a0] | ram[a0 + 1] << 8;
        const uint32_t dx = ram[a0 + 6] | ram[a0 + 7] << 8;
        // A nonzero word at offset 18 of the image marks a failed call, and AX then holds the
        // error code. The test comes before the switch so that a failed open records no handle.
        if ((ram[a0 + 18] | ram[a0 + 19] << 8) != 0) {
            return std::string("error ") + shortHex(ax);
        }
        switch (p.call.number) {
        case 0x3C: // create, open, new
        case 0x3D:
        case 0x5B:
            // A handle number that is used again replaces the paths of its earlier file.
            handles[ax] = {p.devicePath, p.hostPath};
            return std::string("handle ") + shortHex(ax);
        case 0x3E:
            handles.erase(field("BX", p.before));
            return "closed";
        case 0x3F:
        case 0x40:
            return std::to_string(ax) + " bytes";
        case 0x42:
            // DX is the high half: DX = 1 and AX = 0x10 give position 65552.
            return std::string("position ") + std::to_string(dx << 16 | ax);
        default:
            return "ok";
        }
    }
    if (after.pc != p.before.pc) {
        // Served by a routine of the native image: its result comes when it returns.
        return std::string("native routine at ") + hex(after.pc);
    }
    // Only registers whose value differs are listed, so a result equal to the old value does not
    // appear; when none differs the line ends in done.
    std::string changed;
    static const std::pair<const char*, uint32_t Register::*> registers[] = {
        {"d0", &Register::d0}, {"d1", &Register::d1}, {"d2", &Register::d2},
        {"d3", &Register::d3}, {"a0", &Register::a0}, {"a1", &Register::a1}};
    for (const auto& [name, member] : registers) {
        if (after.*member != p.before.*member) {
            changed += changed.empty() ? "" : " ";
            changed += name;
            changed += '=';
            changed += hex(after.*member);
        }
    }
    return changed.empty() ? "done" : changed;
}

void CallLog::afterCall(ThreadId thread, const Register& regs, unsigned long) {
    const auto it = pending.find(thread);
    if (it == pending.end()) {
        return;
    }
    Pending p = std::move(it->second);
    pending.erase(it);
    // Called before the group test because it also adds and removes handles; skipping it for a
    // muted group would leave later lines with missing or stale paths.
    std::string res = result(p, regs);
    for (Thread* t : machine.getThreads()) {
        if (t->getId() == thread && *t->getState() != threadstate::running &&
            *t->getState() != threadstate::ended) {
            res = "waits for a key"; // the key comes into the registers later
        }
    }
    if (!logs(p.call.group)) {
        return;
    }
    std::string line = p.text + " -> " + res;
    // The listener gets the line before it is moved into the queue, which would leave it without
    // its text.
    if (listener) {
        listener(line);
    }
    lines.push_back(std::move(line));
    // One line goes in per call, so dropping one is enough to hold the queue at kept.
    if (lines.size() > kept) {
        lines.pop_front();
    }
}
