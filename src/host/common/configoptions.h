#pragma once

#include "host/common/usageerror.h"

#include <string>
#include <utility>
#include <vector>

namespace CLI {
class App;
}
class Option;
class UnixUserFile;

// The command-line options every front end shares: which configuration to read (--home),
// the virtual root (--root) and single settings (--set KEY=VALUE, repeatable).
struct ConfigOptions {
    std::string home;
    std::string root;
    std::vector<std::pair<std::string, std::string>> settings; // --set, in order

    // Registers the three options on app; the --set texts land in sets, for finishSettings.
    void addTo(CLI::App& app, std::vector<std::string>& sets);
    // Splits the --set texts into settings; UsageError for one without '=' or with no key.
    void finishSettings(const std::vector<std::string>& sets);
    // The --set settings on options; UsageError naming an unknown key or a value that does
    // not parse.
    void applySettings(Option& options) const;
    // Reads the user's files (under home, else $HOME), then applies --set and --root. False
    // when there is no HOME (its message is on the log); UsageError for a bad --set. The
    // virtual root is left absolute: a relative one in option.cfg is taken from option.cfg's
    // folder, one given with --root or --set from the current directory.
    bool configure(UnixUserFile& user) const;
    // What makes the configured virtual root unusable (it does not exist, it is not a
    // directory), or empty when it is usable or none is set.
    static std::string rootProblem(const Option& options);
};
