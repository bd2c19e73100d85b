/*
 * Collects messages about the configuration in two passes. First each setting line of the option
 * file is tried on a scratch Option, which tells unknown keys from bad values; then the settings
 * in force are checked for range and for a usable root. The messages come in that order, neither
 * pass changes the effective settings, and an empty list means there is nothing to report.
 */
#include "host/qt/configproblems.h"

#include "host/common/configoptions.h"
#include "lcd/cmlcd.h"
#include "option/option.h"

#include <fstream>

namespace {

std::string trimmed(const std::string& s) {
    // '\r' is in the set because getline removes only the '\n' of a CRLF line. Blanks inside the
    // text stay; a string of blanks alone gives an empty one.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

std::vector<std::string> ConfigProblems::find(const std::string& optionPath,
                                              const Option& effective) {
    std::vector<std::string> problems;
    // A missing file fails the first getline, so the loop is skipped and the checks of effective
    // still run.
    std::ifstream in(optionPath);
    std::string line;
    Option probe;
    // Read as the option list reads it: '#' in the first column, the first '=' splits.
    while (std::getline(in, line)) {
        const auto at = line.find('=');
        if (line.empty() || line[0] == '#' || at == std::string::npos) {
            continue;
        }
        const std::string key = trimmed(line.substr(0, at));
        const std::string value = trimmed(line.substr(at + 1));
        switch (probe.overrideValue(key.c_str(), value.c_str())) {
        case Option::OverrideResult::Set:
            break;
        case Option::OverrideResult::UnknownKey:
            problems.push_back("option.cfg: unknown setting '" + key + "'");
            break;
        case Option::OverrideResult::BadValue:
            problems.push_back("option.cfg: '" + value + "' is not a valid value for " + key);
            break;
        }
    }
    const int expansion = effective.get_expansion();
    // With 0 the message says 1 is used, with a value above the maximum it says the maximum.
    if (expansion < 1 || expansion > CMLcd::maxExpansion) {
        problems.push_back("Common.LCD.Expansion = " + std::to_string(expansion) +
                           " is out of 1.." + std::to_string(CMLcd::maxExpansion) + "; using " +
                           std::to_string(expansion < 1 ? 1 : CMLcd::maxExpansion));
    }
    if (effective.get_ai_value() < 1) {
        problems.push_back(
            "Common.LCD.AfterImageTime = " + std::to_string(effective.get_ai_value()) +
            " is below 1; using " + std::to_string(CMLcd::defaultAiValue));
    }
    const std::string root = ConfigOptions::rootProblem(effective);
    if (!root.empty()) {
        problems.push_back(root + ": the program runs without drive b:");
    }
    return problems;
}
