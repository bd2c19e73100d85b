#pragma once

#include "filer/marloini.h"
#include "option/option.h"

#include <string>

// The user's configuration: HOME/.velmo/option.cfg (settings) and HOME/.velmo/velmo.ini (file
// associations), read once at start-up. Missing files leave the defaults.
class UnixUserFile {
public:
    UnixUserFile() = default;
    UnixUserFile(const UnixUserFile&) = delete;
    UnixUserFile& operator=(const UnixUserFile&) = delete;

    // Reads both files under home, or under $HOME when home is null. False, with the message
    // "Error!! environment value HOME is not defined." on the log, when there is no HOME.
    bool load(const char* home = nullptr);

    Option& getOption() { return option; }
    MarloIni& getMarloIni() { return marloIni; }
    // The home directory load used; empty before a successful load.
    const std::string& getHome() const { return home; }
    std::string getOptionPath() const { return home + "/.velmo/option.cfg"; }
    std::string getIniPath() const { return home + "/.velmo/velmo.ini"; }

private:
    MarloIni marloIni;
    Option option;
    std::string home;
};
