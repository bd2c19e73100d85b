// Assembler source text. The input is main.s in a scratch folder that also holds files to
// include (nested, relative, cyclic, empty, a folder), so .include runs on real files; the
// input may include itself.
//
// Including oneself over and over, "/dev/zero" and folders once hung or read nothing without an
// error; their inputs are among the seeds.
#include "isa/assembler.h"
#include "support.h"

#include <cctype>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

struct Scratch {
    fuzz::ScratchDir dir;

    Scratch() {
        dir.write("defs.s", ".equ base, 0x8000\n.equ size, 16\n");
        dir.write("code.s", "shared:\n  mov 1,d0\n  rts\n");
        dir.mkdir("sub");
        dir.write("sub/nested.s", ".include \"../defs.s\"\n  .byte size\n");
        dir.write("self.s", ".include \"self.s\"\n");
        dir.write("ping.s", "  nop\n.include \"pong.s\"\n");
        dir.write("pong.s", ".include \"ping.s\"\n");
        dir.write("empty.s", "");
        dir.write("crlf.s", "  nop\r\n  .half 1\r\n");
        dir.mkdir("folder.s");
    }
};

// "FILE:LINE: message", LINE counted from 1.
bool hasPosition(const std::string& error) {
    for (std::size_t colon = error.find(':'); colon != std::string::npos;
         colon = error.find(':', colon + 1)) {
        std::size_t end = colon + 1;
        while (end < error.size() && error[end] >= '0' && error[end] <= '9') {
            ++end;
        }
        if (end > colon + 1 && error[colon + 1] != '0' && error.compare(end, 2, ": ") == 0) {
            return true;
        }
    }
    return false;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

// Lines (from 1) of text whose plain '.include "name"' names a folder, and the names.
std::vector<std::pair<int, std::string>> folderIncludes(std::string_view text,
                                                        const std::string& dir) {
    std::vector<std::pair<int, std::string>> found;
    int number = 0;
    while (!text.empty()) {
        const std::size_t nl = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(std::min(nl + 1, text.size()));
        ++number;
        line = trim(line.substr(0, line.find(';')));
        // Labels ("name:") first.
        for (;;) {
            const std::size_t colon = line.find(':');
            if (colon == std::string_view::npos ||
                line.substr(0, colon).find_first_of(" \t\"") != std::string_view::npos) {
                break;
            }
            line = trim(line.substr(colon + 1));
        }
        if (line.size() < 9 || line.substr(0, 8) != ".include" ||
            !std::isspace(static_cast<unsigned char>(line[8]))) {
            continue;
        }
        const std::string_view quoted = trim(line.substr(8));
        if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
            continue;
        }
        const std::string name(quoted.substr(1, quoted.size() - 2));
        if (name.find_first_of("\"\\") != std::string::npos) {
            continue;
        }
        const std::string path = !name.empty() && name[0] == '/' ? name : dir + "/" + name;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            found.emplace_back(number, name);
        }
    }
    return found;
}

Scratch& scratch() {
    static Scratch s;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string path = scratch().dir.write("main.s", text);

    Assembler as;
    const bool ok = as.assembleFile(path);
    fuzz::require(ok == as.errors().empty(), "success and an empty error list go together");
    for (const std::string& e : as.errors()) {
        if (!hasPosition(e)) {
            fuzz::fail("an error without FILE:LINE: " + fuzz::show(e));
        }
    }
    if (ok) {
        fuzz::require(as.image().size() <= 0x120000, "the image fits device memory");
    }
    const std::vector<uint8_t> image = as.image();
    const std::vector<std::string> errors = as.errors();
    const uint32_t origin = as.origin();

    // Including a folder is an error at its line (unless the errors were cut off before it).
    if (as.errors().size() < 100) {
        for (const auto& [line, name] : folderIncludes(text, scratch().dir.root())) {
            const std::string at = path + ":" + std::to_string(line) + ":";
            bool reported = false;
            for (const std::string& e : as.errors()) {
                reported = reported || e.rfind(at, 0) == 0;
            }
            if (!reported) {
                fuzz::fail("line " + std::to_string(line) + " includes the folder '" +
                           fuzz::show(name) + "' without an error");
            }
        }
    }

    // A second run on the same object starts from nothing.
    const bool again = as.assembleFile(path);
    fuzz::require(again == ok && as.image() == image && as.errors() == errors &&
                      as.origin() == origin,
                  "assembling the same file twice gives the same result");
    return 0;
}
