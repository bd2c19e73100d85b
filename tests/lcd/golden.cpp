/*
 * Matches a dot dump against a stored reference and returns an empty string when they agree, else
 * the reason as text.
 */
#include "fakelcd.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

std::string goldenCheck(const std::string& name, const std::string& dump) {
    const std::string path = std::string(VELMO_SOURCE_DIR) + "/tests/lcd/golden/" + name + ".txt";
    // Being set is enough here; the variable's value is not read.
    if (std::getenv("VELMO_REGOLD")) {
        std::ofstream(path) << dump;
        return "";
    }
    std::ifstream in(path);
    if (!in) {
        return "missing golden file " + path;
    }
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() == dump) {
        return "";
    }
    return "differs from " + path + "; got:\n" + dump;
}
