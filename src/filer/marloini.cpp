#include "filer/marloini.h"

#include <cctype>
#include <cstring>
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
    const auto dropLineEnd = [&line] {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.pop_back();
        }
    };
    dropLineEnd();
    // Too long to be read whole: cutting it would define a different executable.
    if (line.size() > maxLineLength) {
        return;
    }
    // The table holds C strings, so a NUL ends the line: an extension cut short there would
    // be another one, and an executable cut there must not end in a line end it cannot have.
    line.resize(std::strlen(line.c_str()));
    dropLineEnd();
    if (line.size() < 6 || line[0] != '*' || line[1] != '.' || line.find(' ') != 5) {
        return;
    }
    std::size_t start = 5;
    while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) {
        ++start;
    }
    add(line.substr(2, 3).c_str(), line.c_str() + start);
}
