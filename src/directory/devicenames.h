#pragma once

#include <map>
#include <string>
#include <vector>

// The names by which the device knows the entries of one host directory. A host name the
// device can say and find again is its own device name: it fits 8.3 and either has no capital
// single-byte letter or is the only entry of its folded spelling. Every other entry gets a
// DOS-style alias (IMPORT~1.TMP), the same for the same directory content.
class DeviceNames {
public:
    // Over the given entry names ("." and ".." keep their names).
    explicit DeviceNames(std::vector<std::string> hostNames);
    // Over the entries of the host directory dir; none when it cannot be read.
    static DeviceNames ofDirectory(const std::string& dir);

    // The device name of hostName, which must be one of the entries.
    const std::string& deviceName(const std::string& hostName) const;
    // The entry whose device name folds to folded; empty when there is none.
    std::string hostName(const std::string& folded) const;

    // Whether name is 8.3 and holds no byte the device cannot have in a name.
    static bool fitsDevice(const std::string& name);

private:
    std::map<std::string, std::string> deviceOf; // host name -> device name
    std::map<std::string, std::string> hostOf;   // folded device name -> host name
};
