#pragma once

#include "host/common/configoptions.h"

#include <optional>
#include <string>

// velmo's command line: the shared --home, --root and --set, --help, --version, and the file
// to load (optional; only the first one counts).
struct DesktopOptions : ConfigOptions {
    std::string file;

    // The options of argv; UsageError for a bad one. Nothing when --help or --version was
    // asked for (the text is then printed to standard output).
    static std::optional<DesktopOptions> parse(int argc, const char* const* argv);
    static std::string help();
    static std::string version();
};
