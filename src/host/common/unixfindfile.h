#pragma once

#include "ravuz/ravuz_findfile.h"

#include <string>
#include <vector>

// A directory search with the host's wildcard rules. The last name of the pattern is matched
// against each entry's folded host name and its device name (DeviceNames), so names with
// capitals and long names are found and reported by the name that opens them. Matches that
// lie outside root once links are followed, or that pass through "." or ".." before their last
// name, are dropped.
class UnixFindFile : public SDFindFile {
public:
    UnixFindFile(const char* path, unsigned char attrib, std::string root);

    int findFirst() override;
    int findNext() override;

private:
    struct Match {
        std::string path;       // on the host
        std::string deviceName; // what the DTA reports
    };
    // 0 when an entry was written, 1 when none is left.
    int processNextElement();
    // The next acceptable match from count on, or null.
    const Match* pickupNextElement(unsigned& mode, long long& size, long& mtime);
    bool isInsideRoot(const std::string& match) const;
    bool is_mokuteki_attrib(unsigned mode) const;
    static unsigned char to_taviko_attrib(unsigned mode);
    void set_file_time(long mtime);

    std::string root;
    std::size_t count = 0;
    std::vector<Match> matches;
};
