/*
 * Turns the command line into a DesktopOptions by way of CLI11. The shared options are registered
 * by addTo() before parsing and completed by finishSettings() after it; help and version requests
 * end the parse before that step.
 */
#include "host/qt/desktopoptions.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <vector>

std::string DesktopOptions::help() {
    return R"(Usage: velmo [options] [FILE]

Opens the Velmo window and runs FILE - a device executable (.exf), or a data file through its
association in ~/.velmo/velmo.ini. Without FILE the machine waits for File > Open.

Options:
  --home DIR            use DIR as HOME: the configuration directory is DIR/.velmo
  --root DIR            the virtual root directory (overrides Common.Directory.RootDirectory)
  --set KEY=VALUE       override one setting of option.cfg; repeatable
  --help                print this help
  --version             print the version

Keys: Z Filer, X Menu, S El, W Enter, the cursor keys the joystick.
Exit status: 0 after a normal run, 1 for a usage error or when HOME is not set.
)";
}

std::string DesktopOptions::version() {
    // The macro has to be a string literal, as it is joined to its neighbours at compile time.
    return "velmo " VELMO_VERSION "\n";
}

std::optional<DesktopOptions> DesktopOptions::parse(int argc, const char* const* argv) {
    DesktopOptions o;
    std::vector<std::string> sets;
    std::vector<std::string> files;
    bool wantsHelp = false;
    bool wantsVersion = false;

    CLI::App app{"velmo"};
    // Removes CLI11's built-in help flag. That one throws a ParseError, which the catch below
    // would turn into a UsageError.
    app.set_help_flag();
    app.add_flag("--help,-h", wantsHelp);
    app.add_flag("--version", wantsVersion);
    o.addTo(app, sets);
    // A vector takes further file names without a parse error; the first is picked below.
    app.add_option("FILE", files);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        throw UsageError(e.what());
    }
    // Help wins when both flags are given.
    if (wantsHelp) {
        std::cout << help();
        return std::nullopt;
    }
    if (wantsVersion) {
        std::cout << version();
        return std::nullopt;
    }
    o.finishSettings(sets);
    if (!files.empty()) {
        o.file = files.front();
    }
    return o;
}
