// Device paths and chdir sequences over a real virtual root that holds sub-folders, Shift-JIS
// names (one whose trail byte is '\', one ending in a lead byte) and links pointing out of it
// every way: absolute, relative, "..", chained, dangling. Every device path that converts must
// lead inside the root once the host follows the links, and so must the current directory.
//
// The input is lines: ">path" changes the device's directory, "<path" converts a host path
// (below the root unless it starts with '/') to a device path, any other line converts a
// device path to the host.
#include "base/throwable.h"
#include "directory/directoryconverter.h"
#include "directory/tavikodirectory.h"
#include "directory/unixdirectory.h"
#include "support.h"

#include <climits>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<std::string> names(const std::string& path) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        out.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        out += "/" + p;
    }
    return out.empty() ? "/" : out;
}

// Where the host ends up when it opens or creates path: links followed, dangling ones too
// (creating a file through one makes its target), "." and ".." taken in order. Empty for a
// loop of links, which the host cannot open.
std::string hostTarget(const std::string& path) {
    std::vector<std::string> done;
    std::deque<std::string> todo;
    for (auto& n : names(path)) {
        todo.push_back(std::move(n));
    }
    int links = 0;
    bool missing = false; // past a name that does not exist the rest is only text
    while (!todo.empty()) {
        const std::string name = std::move(todo.front());
        todo.pop_front();
        if (name.empty() || name == ".") {
            continue;
        }
        if (name == "..") {
            if (!done.empty()) {
                done.pop_back();
            }
            continue;
        }
        done.push_back(name);
        if (missing) {
            continue;
        }
        const std::string here = join(done);
        struct stat st {};
        if (::lstat(here.c_str(), &st) != 0) {
            missing = true;
            continue;
        }
        if (!S_ISLNK(st.st_mode)) {
            continue;
        }
        if (++links > 40) {
            return {};
        }
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(here.c_str(), buf, sizeof buf);
        fuzz::require(n > 0, "a link can be read");
        const std::string target(buf, static_cast<std::size_t>(n));
        done.pop_back();
        if (target[0] == '/') {
            done.clear();
        }
        const auto parts = names(target);
        todo.insert(todo.begin(), parts.begin(), parts.end());
    }
    return join(done);
}

bool isBelow(const std::string& path, const std::string& root) {
    return path == root || path.rfind(root + "/", 0) == 0;
}

// Single-byte letters lowered; the second byte of a Shift-JIS character is kept as it is.
std::string lower(std::string s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (lead && i + 1 < s.size()) {
            const auto t = static_cast<unsigned char>(s[i + 1]);
            if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) {
                ++i;
                continue;
            }
        }
        if (c >= 'A' && c <= 'Z') {
            s[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

struct World {
    fuzz::ScratchDir dir;
    std::string root;     // the virtual root as configured
    std::string realRoot; // the same with links resolved

    World() {
        root = dir.mkdir("root");
        const std::string outside = dir.mkdir("outside");
        dir.write("outside/secret", "secret");
        dir.mkdir("root/sub/deeper");
        dir.mkdir("root/data");
        dir.write("root/data/save.dat", "x");
        dir.write("root/file.txt", "x");
        dir.mkdir("root/\x83\x5c");           // the trail byte is '\'
        dir.mkdir("root/\x8a\xbf\x8e\x9a/x"); // two double-byte characters
        dir.mkdir("root/a\x81/b");            // ends in a lead byte
        dir.link("root/abs_out", outside);
        dir.link("root/rel_out", "../outside");
        dir.link("root/dotdot", "..");
        dir.link("root/dot", ".");
        dir.link("root/slash", "/");
        dir.link("root/chain1", "chain2");
        dir.link("root/chain2", "sub/chain3");
        dir.link("root/sub/chain3", "../../outside");
        dir.link("root/chain_in", "sub/deeper");
        dir.link("root/abs_in", root + "/sub");
        dir.link("root/sub/up", "../..");
        dir.link("root/dangling_out", "../outside/new");
        dir.link("root/dangling_abs", outside + "/new");
        dir.link("root/dangling_in", "new");
        dir.link("root/loop", "loop");
        realRoot = hostTarget(root);
    }

    // Accepted device-to-host results: below the root by their text, with no empty, "." or
    // ".." name, and inside the root where the host's links lead.
    void checkHost(const std::string& host, const std::string& from) const {
        auto fail = [&](const std::string& why) {
            fuzz::fail("'" + fuzz::show(from) + "' -> '" + fuzz::show(host) + "': " + why);
        };
        if (!isBelow(host, root)) {
            fail("not below the root");
        }
        if (host.size() > DirectoryConverter::maxPathLength) {
            fail("longer than a path buffer");
        }
        for (const auto& name : names(host.substr(root.size()))) {
            if (name == "." || name == "..") {
                fail("holds the name " + name);
            }
        }
        const std::string target = hostTarget(host);
        if (!target.empty() && !isBelow(target, realRoot)) {
            fail("leads to " + fuzz::show(target));
        }
    }
};

World& world() {
    static World w;
    return w;
}

std::optional<std::string> convert(Directory& from, Directory& to, const std::string& path) {
    const DirectoryConverter converter(&from, &to);
    std::string out;
    try {
        converter.convert(path.c_str(), out);
    } catch (const DirectoryConverterException&) {
        return std::nullopt;
    }
    return out;
}

std::string cwd(const TavikoDirectory& device) {
    std::string text;
    device.getdir(text);
    return text;
}

void changeDirectory(const World& w, UnixDirectory& root, TavikoDirectory& device,
                     const std::string& path) {
    const std::string before = cwd(device);
    if (device.chdir(path.c_str()) != 0) {
        fuzz::require(cwd(device) == before, "a refused chdir keeps the current directory");
        return;
    }
    const std::string now = cwd(device);
    if (now.size() < 2 || (now[0] != 'b' && now[0] != 'B') || now[1] != ':') {
        fuzz::fail("chdir(\"" + fuzz::show(path) + "\") leaves the device at " + fuzz::show(now));
    }
    const auto host = convert(device, root, now);
    if (!host) {
        fuzz::fail("after chdir(\"" + fuzz::show(path) + "\") the current directory " +
                   fuzz::show(now) + " does not convert");
    }
    w.checkHost(*host, now);
    struct stat st {};
    if (::stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fuzz::fail("the current directory is no host directory: " + fuzz::show(*host));
    }
    // A plain name is joined to the current directory by one delimiter.
    const auto probe = convert(device, root, "probe");
    if (!probe || *probe != *host + "/probe") {
        fuzz::fail("in " + fuzz::show(now) + " 'probe' -> " +
                   (probe ? fuzz::show(*probe) : std::string("refused")));
    }
}

void hostToDevice(const World& w, UnixDirectory& root, TavikoDirectory& device,
                  const std::string& path) {
    const std::string src = !path.empty() && path[0] == '/' ? path : w.root + "/" + path;
    const auto dev = convert(root, device, src);
    if (!dev) {
        return;
    }
    if (dev->rfind("b:", 0) != 0 || dev->find('/') != std::string::npos ||
        dev->size() > DirectoryConverter::maxPathLength) {
        fuzz::fail("host path " + fuzz::show(src) + " becomes " + fuzz::show(*dev));
    }
    // Back to the host: the same place, in lower case, unless a link now refuses it.
    const auto back = convert(device, root, *dev);
    if (!back) {
        return;
    }
    w.checkHost(*back, *dev);
    std::vector<std::string> kept;
    for (const auto& name : names(src)) {
        if (name == "..") {
            if (!kept.empty()) {
                kept.pop_back();
            }
        } else if (!name.empty() && name != ".") {
            kept.push_back(name);
        }
    }
    const std::string normal = join(kept);
    if (!isBelow(normal, w.root)) {
        fuzz::fail("a host path outside the root converts: " + fuzz::show(src));
    }
    const std::string below = normal.substr(w.root.size());
    if (*back != w.root + lower(below)) {
        fuzz::fail("host to device and back: " + fuzz::show(src) + " -> " + fuzz::show(*dev) +
                   " -> " + fuzz::show(*back));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const World& w = world();
    UnixDirectory root(w.root.c_str());
    TavikoDirectory device(&root);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    for (int op = 0; op < 64 && at <= input.size(); ++op) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        // Paths reach the directories as C strings: a NUL ends them.
        std::string line(input.substr(at, end - at));
        line.resize(std::strlen(line.c_str()));
        at = end + 1;
        if (!line.empty() && line[0] == '>') {
            changeDirectory(w, root, device, line.substr(1));
        } else if (!line.empty() && line[0] == '<') {
            hostToDevice(w, root, device, line.substr(1));
        } else if (const auto host = convert(device, root, line)) {
            w.checkHost(*host, line);
        }
    }
    return 0;
}
