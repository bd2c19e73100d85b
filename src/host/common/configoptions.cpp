#include "host/common/configoptions.h"

#include "host/common/unixuserfile.h"
#include "option/option.h"

#include <CLI/CLI.hpp>

void ConfigOptions::addTo(CLI::App& app, std::vector<std::string>& sets) {
    app.add_option("--home", home);
    app.add_option("--root", root);
    app.add_option("--set", sets)->allow_extra_args(false);
}

void ConfigOptions::finishSettings(const std::vector<std::string>& sets) {
    for (const std::string& s : sets) {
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

bool ConfigOptions::configure(UnixUserFile& user) const {
    if (!user.load(home.empty() ? nullptr : home.c_str())) {
        return false;
    }
    Option& options = user.getOption();
    applySettings(options);
    if (!root.empty()) {
        options.set_root_directory(root.c_str());
    }
    return true;
}
