/*
 * Gives the entries of a host directory unique names in 8.3 form and keeps the mapping in both
 * directions. The constructor first settles the entries that keep their own name, then numbers
 * aliases around the names already taken, and finally inverts the map under folded keys. The
 * lookups only read the two finished maps.
 */
#include "directory/devicenames.h"

#include "directory/cessjis.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <set>

namespace {

// Works on its own copy, so the caller's spelling survives; the result is the key by which names
// are compared without regard to case.
std::string folded(std::string name) {
    CesSjis::foldCase(name);
    return name;
}

bool hasCapital(const std::string& name) {
    return folded(name) != name;
}

// At most limit bytes of name as alias characters: letters upper-cased, whole double-byte
// characters and half-width katakana kept, blanks and dots dropped, the rest '_'.
std::string aliasPart(const std::string& name, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const int n = CesSjis::checkChar(name.c_str() + i);
        const auto c = static_cast<unsigned char>(name[i]);
        std::string piece;
        if (n == 2) {
            piece = name.substr(i, 2);
        } else if (c >= 'a' && c <= 'z') {
            piece = std::string(1, static_cast<char>(c - 'a' + 'A'));
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   std::strchr("!#$%&'()-@^_`{}~", c) != nullptr || (c >= 0xA1 && c <= 0xDF)) {
            piece = std::string(1, static_cast<char>(c));
        } else if (c == ' ' || c == '.') {
            piece.clear();
        } else {
            piece = "_";
        }
        // A piece goes in whole or ends the loop, so the limit cannot cut a double-byte character
        // in half: with limit 3, two letters and a double-byte character give just the two
        // letters.
        if (out.size() + piece.size() > limit) {
            break;
        }
        out += piece;
        i += static_cast<std::size_t>(n);
    }
    return out;
}

} // namespace

bool DeviceNames::fitsDevice(const std::string& name) {
    if (name.empty() || name.size() > 12 || CesSjis::endsInLoneLeadByte(name)) {
        return false;
    }
    std::size_t dot = std::string::npos;
    for (std::size_t i = 0; i < name.size();) {
        const int n = CesSjis::checkChar(name.c_str() + i);
        const auto c = static_cast<unsigned char>(name[i]);
        if (n == 1) {
            if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr) {
                return false;
            }
            if (c == '.') {
                if (dot != std::string::npos) {
                    return false;
                }
                dot = i;
            }
        }
        i += static_cast<std::size_t>(n);
    }
    // A hidden name (leading dot) counts as a whole name of at most 12 bytes.
    if (dot == 0) {
        return true;
    }
    // "readme.txt" passes with 6 bytes before the dot and 10 - 6 - 1 = 3 after it; "index.html"
    // fails with 4 after it.
    return dot == std::string::npos ? name.size() <= 8 : dot <= 8 && name.size() - dot - 1 <= 3;
}

DeviceNames::DeviceNames(std::vector<std::string> hostNames) {
    // Sorting makes the alias numbers independent of the order in which the entries were read.
    // Duplicates must go before counting, or a repeated name with a capital would look like two
    // clashing spellings.
    std::sort(hostNames.begin(), hostNames.end());
    hostNames.erase(std::unique(hostNames.begin(), hostNames.end()), hostNames.end());
    std::map<std::string, int> spellings; // folded name -> entries with it
    for (const std::string& name : hostNames) {
        ++spellings[folded(name)];
    }
    std::set<std::string> taken; // folded device names
    std::vector<std::string> needAlias;
    for (const std::string& name : hostNames) {
        // With "README", "Readme" and "readme" together, only "readme" keeps its name; the other
        // two share its folded spelling and get aliases.
        const bool own = name == "." || name == ".." ||
                         (fitsDevice(name) && (!hasCapital(name) || spellings[folded(name)] == 1));
        if (own) {
            deviceOf[name] = name;
            taken.insert(folded(name));
        } else {
            needAlias.push_back(name);
        }
    }
    // Runs after the names that stand for themselves are all in taken, so an alias cannot displace
    // one of them.
    for (const std::string& name : needAlias) {
        // Leading dots are left out so that they are not read as the start of an extension:
        // ".Profile.old" becomes "PROFIL~1.OLD".
        const std::size_t start = name.find_first_not_of('.');
        const std::string body = start == std::string::npos ? std::string() : name.substr(start);
        const std::size_t dot = body.rfind('.');
        const std::string ext = dot == std::string::npos || dot == 0
                                    ? std::string()
                                    : aliasPart(body.substr(dot + 1), 3);
        const std::string stemText =
            dot == std::string::npos || dot == 0 ? body : body.substr(0, dot);
        // The stem shrinks as the number grows: "~1" leaves it six bytes, "~10" five and "~999999"
        // one. The bound keeps 8 - tail.size() from reaching zero.
        for (unsigned number = 1; number < 1000000; ++number) {
            // Built by appending characters: GCC 12 at -O3 warns of a false overlap when a
            // string is made from a short literal here.
            std::string tail(1, '~');
            tail.append(std::to_string(number));
            std::string alias = aliasPart(stemText, 8 - tail.size());
            // Happens when the stem holds only blanks, or when its first character is double-byte
            // and one byte is left.
            if (alias.empty()) {
                alias.push_back('_');
            }
            alias.append(tail);
            if (!ext.empty()) {
                alias.append(1, '.').append(ext);
            }
            // The insertion tests the alias and reserves it in one step; when it is already taken,
            // the next number is tried.
            if (taken.insert(folded(alias)).second) {
                deviceOf[name] = alias;
                break;
            }
        }
    }
    // Folded device names are unique here, as the own names cannot clash and aliases went through
    // taken, so no entry overwrites another.
    for (const auto& [host, device] : deviceOf) {
        hostOf[folded(device)] = host;
    }
}

DeviceNames DeviceNames::ofDirectory(const std::string& dir) {
    std::vector<std::string> names;
    // unique_ptr does not call closedir on null, so a directory that fails to open simply leaves
    // the list empty.
    const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
    if (d != nullptr) {
        while (const dirent* e = ::readdir(d.get())) {
            names.emplace_back(e->d_name);
        }
    }
    return DeviceNames(std::move(names));
}

const std::string& DeviceNames::deviceName(const std::string& hostName) const {
    // at throws std::out_of_range for a name that is not an entry.
    return deviceOf.at(hostName);
}

std::string DeviceNames::hostName(const std::string& foldedName) const {
    // The argument is looked up as it is, so the caller must have folded it already.
    const auto it = hostOf.find(foldedName);
    return it != hostOf.end() ? it->second : std::string();
}
