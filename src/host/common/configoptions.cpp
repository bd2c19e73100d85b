/*
 * Turns the shared command-line options into a configured Option object. addTo has to run before
 * parsing and finishSettings after it, because the raw --set texts are split only then; configure
 * uses the result. The virtual root can come from the option file, --set or --root, each later one
 * replacing the earlier.
 */
#include "host/common/configoptions.h"

#include "host/common/unixuserfile.h"
#include "option/option.h"

#include <CLI/CLI.hpp>

#include <filesystem>

void ConfigOptions::addTo(CLI::App& app, std::vector<std::string>& sets) {
    app.add_option("--home", home);
    app.add_option("--root", root);
    // Each --set takes a single text, so the arguments after it are not swallowed as more
    // settings.
    app.add_option("--set", sets)->allow_extra_args(false);
}

void ConfigOptions::finishSettings(const std::vector<std::string>& sets) {
    for (const std::string& s : sets) {
        // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c", and "a=" gives an
        // empty value.
        const std::size_t at = s.find('=');
        if (at == std::string::npos) {
            throw UsageError("--set " + s + ": expected KEY=VALUE");
        }
        if (at == 0) {
            throw UsageError("--set " + s + ": the key is empty");
        }
        settings.emplace_back(s.substr(0, at), s.substr(at + 1));
    }
}

void ConfigOptions::applySettings(Option& options) const {
    for (const auto& [key, value] : settings) {
        switch (options.overrideValue(key.c_str(), value.c_str())) {
        case Option::OverrideResult::Set:
            break;
        case Option::OverrideResult::UnknownKey:
            throw UsageError("--set " + key + "=" + value + ": unknown setting '" + key + "'");
        case Option::OverrideResult::BadValue:
            throw UsageError("--set " + key + "=" + value + ": '" + value +
                             "' is not a valid value for " + key);
        }
    }
}

namespace {

// path taken from base when it is relative.
std::string from(const std::filesystem::path& base, const std::string& path) {
    // An empty path stays empty, so that "no root set" does not turn into the base folder.
    if (path.empty() || std::filesystem::path(path).is_absolute()) {
        return path;
    }
    return (base / path).lexically_normal().string();
}

std::filesystem::path currentDirectory() {
    std::error_code ec;
    return std::filesystem::current_path(ec);
}

} // namespace

bool ConfigOptions::configure(UnixUserFile& user) const {
    if (!user.load(home.empty() ? nullptr : home.c_str())) {
        return false;
    }
    Option& options = user.getOption();
    // Made absolute before --set is applied, while the value is still known to come from the
    // option file.
    const std::string inFile = from(std::filesystem::path(user.getOptionPath()).parent_path(),
                                    options.get_root_directory());
    options.set_root_directory(inFile.c_str());
    applySettings(options);
    // A difference means that --set changed the root, so a relative value now counts from the
    // current directory.
    if (inFile != options.get_root_directory()) {
        options.set_root_directory(
            from(currentDirectory(), options.get_root_directory()).c_str()); // from --set
    }
    if (!root.empty()) {
        options.set_root_directory(from(currentDirectory(), root).c_str());
    }
    return true;
}

std::string ConfigOptions::rootProblem(const Option& options) {
    const std::string path = options.get_root_directory();
    if (path.empty()) {
        return {};
    }
    std::error_code ec;
    // The error_code overload reports a failure through the status instead of throwing.
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        return "the virtual root " + path + " does not exist";
    }
    if (!std::filesystem::is_directory(status)) {
        return "the virtual root " + path + " is not a directory";
    }
    return {};
}
