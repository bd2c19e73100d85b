/*
 * Picks the home folder, then reads the settings and the file associations below it; home is set
 * first because both paths are built from it.
 */
#include "host/common/unixuserfile.h"

#include "log/log.h"

#include <cstdlib>

bool UnixUserFile::load(const char* givenHome) {
    const char* found = givenHome != nullptr ? givenHome : std::getenv("HOME");
    if (found == nullptr) {
        Log::getInstance()->output2(Log::LogLevel::Error,
                                    "Error!! environment value HOME is not defined.\n");
        return false;
    }
    home = found;
    option.load(getOptionPath().c_str());
    marloIni.load(getIniPath().c_str());
    return true;
}
