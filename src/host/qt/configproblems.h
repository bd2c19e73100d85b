#pragma once

#include <string>
#include <vector>

class Option;

// What is wrong with the user's configuration, in lines for the log window and the status
// bar: keys of option.cfg that are no setting, values that do not parse, values the machine
// clamps, and a virtual root that cannot be used.
class ConfigProblems {
public:
    // optionPath is option.cfg (it may be missing); effective the settings in force.
    static std::vector<std::string> find(const std::string& optionPath, const Option& effective);
};
