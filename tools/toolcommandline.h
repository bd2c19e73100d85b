#pragma once
// The tools' command lines end alike: --help and --version print and end with status 0, a
// usage error names the tool and its --help and ends with status 1.
#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string>

// Parses argv into app; an exit status when the tool is to end at once.
inline std::optional<int> parseToolCommandLine(CLI::App& app, const std::string& tool, int argc,
                                               char** argv) {
    app.set_version_flag("--version", tool + " " VELMO_VERSION, "print the version");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << tool << ": " << e.what() << " (" << tool << " --help)\n";
        return 1;
    }
    return std::nullopt;
}
