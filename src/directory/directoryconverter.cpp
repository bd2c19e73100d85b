#include "directory/directoryconverter.h"

#include "base/throwable.h"
#include "directory/directory.h"
#include "log/log.h"

namespace {

// The delimiters that d's own coding sees in text; -1 without a coding.
int countDelimiters(const Directory& d, const std::string& text) {
    const auto coding = d.createCoding(text.c_str());
    if (coding == nullptr) {
        return -1;
    }
    int n = 0;
    for (int at = coding->searchForward(0, d.getPathDelimiter()); at >= 0;
         at = coding->searchForward(at + 1, d.getPathDelimiter())) {
        ++n;
    }
    return n;
}

} // namespace

DirectoryConverter::DirectoryConverter(Directory* from, Directory* to, Log* log)
    : from(from), to(to), log(log != nullptr ? log : Log::getInstance()) {
    if (from == nullptr || to == nullptr || !from->isSetupDirectory() || !to->isSetupDirectory()) {
        throw DirectoryConverterException();
    }
}

int DirectoryConverter::convert(const char* src, std::string& dst) const {
    if (!to->isSetupDirectory()) {
        throw DirectoryConverterException();
    }
    std::string rest;
    try {
        from->getRestPath(src, rest);
    } catch (const DirectoryException&) {
        throw DirectoryConverterException();
    }
    // A name holding the other world's delimiter would become several names there (a device
    // name "a/../.." would climb out of the virtual root).
    if (from->getPathDelimiter() != to->getPathDelimiter()) {
        const auto coding = to->createCoding(rest.c_str());
        if (coding != nullptr && coding->searchForward(0, to->getPathDelimiter()) >= 0) {
            throw DirectoryConverterException();
        }
    }
    to->caseConvertion(rest);
    const int names = countDelimiters(*from, rest);
    // Only the rest is rewritten: the bytes of the replace path belong to the other world and
    // must neither change nor pair with the rest's first delimiter.
    replacePathDelimiter(rest);
    // Each delimiter must stay one: after a host name that ends in a lone Shift-JIS lead byte
    // (as UTF-8 names often do) the device would read it as that character's trail byte.
    if (from->getPathDelimiter() != to->getPathDelimiter() && countDelimiters(*to, rest) != names) {
        throw DirectoryConverterException();
    }
    std::string result;
    to->getReplacePath(result);
    result += rest;
    if (result.size() > maxPathLength) {
        throw DirectoryConverterException();
    }
    to->findExistingNames(result);
    if (!to->containsPath(result)) {
        throw DirectoryConverterException();
    }
    dst = std::move(result);
    log->output(Log::LogLevel::Info, "Directory convert \"%s\" -> \"%s\"\n", src, dst.c_str());
    return 0;
}

void DirectoryConverter::replacePathDelimiter(std::string& path) const {
    const char f = from->getPathDelimiter();
    const char t = to->getPathDelimiter();
    if (f == t) {
        return;
    }
    const auto coding = from->createCoding(path.c_str());
    if (coding == nullptr) {
        return;
    }
    coding->replaceCharacter(f, t);
    path = coding->toString();
}
