#include "filer/marloini.h"

#include <cctype>
#include <fstream>

void MarloIni::load(const char* path) {
    std::ifstream in(path);
    if (!in) {
        return;
    }
    std::string line;
    while (std::getline(in, line)) {
        parseLine(line);
    }
}

void MarloIni::parseLine(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
    // Too long to be read whole: cutting it would define a different executable.
    if (line.size() > maxLineLength) {
        return;
    }
    if (line.size() < 6 || line[0] != '*' || line[1] != '.' || line.find(' ') != 5) {
        return;
    }
    // No file name ends in an extension holding a NUL; cut there it would be a shorter one.
    if (line.find('\0') < 5) {
        return;
    }
    std::size_t start = 5;
    while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) {
        ++start;
    }
    add(line.substr(2, 3).c_str(), line.c_str() + start);
}
